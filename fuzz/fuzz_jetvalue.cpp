// The values of an Access record as the import decodes them from the record's bytes: the first
// byte picks the column kind and whether the value is NULL, the rest are the stored bytes. Each
// value is then turned into what the new database stores.
#include "FieldText.h"
#include "JetFile.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {
const Jet::Jet3Text& westernText() {
    static const Jet::Jet3Text text(1252);
    return text;
}
const Jet::Jet3Text& japaneseText() {
    static const Jet::Jet3Text text(932);
    return text;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const auto type = JetType((data[0] & 0x3f) % (int(JetType::Other) + 1));
    const bool isNull = data[0] & 0x80;
    const bool jet3 = data[0] & 0x40;
    const auto* bytes = data + 1;
    const int length = int(size - 1);
    const auto text = [jet3](const char* stored, int count) {
        return jet3 ? westernText()(stored, count) : Jet::jet4Text(stored, count);
    };
    const std::optional<JetValue> value = Jet::fixedValue(type, isNull, bytes, length, text);
    if (value && value->kind == JetValue::Kind::DateTime) {
        FieldText::storedDateTime(value->dateTime);
        FieldText::displayDate(value->dateTime);
    }
    if (value && value->kind == JetValue::Kind::Integer)
        QString::number(value->integer);
    japaneseText()(reinterpret_cast<const char*>(bytes), length);
    if (length >= 8) {
        double days = 0;
        std::memcpy(&days, bytes, sizeof days);
        FieldText::storedDateTime(Jet::dateTimeFromDays(days));
    }
    return 0;
}
