// The values of an Access record as the import decodes them from the record's bytes: the first
// byte picks the column kind and whether the value is NULL, the rest are the stored bytes. Each
// value is then turned into what the new database stores. The reader decodes texts and dates
// itself, without Qt; each is also checked against what Qt makes of the same bytes, and a
// difference is a finding.
#include "FieldText.h"
#include "JetFile.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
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

// A Jet 4 text as Qt holds it: the UTF-16 units the stored bytes stand for.
QString jet4TextByQt(const unsigned char* bytes, int size) {
    QString out;
    auto appendUtf16 = [&](int from, int to) {
        for (int i = from; i + 1 < to; i += 2)
            out += QChar(char16_t(bytes[i] | bytes[i + 1] << 8));
    };
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        bool compressed = true;
        int start = 2;
        for (int i = 2; i <= size; ++i) {
            if (i < size && bytes[i] != 0)
                continue;
            if (compressed) {
                for (int j = start; j < i; ++j)
                    out += QChar(char16_t(bytes[j]));
            } else {
                appendUtf16(start, i);
            }
            compressed = !compressed;
            start = i + 1;
        }
        return out;
    }
    appendUtf16(0, size);
    return out;
}

// A date of Jet's days as Qt's calendar counts them.
QDateTime dateTimeByQt(double days) {
    if (!std::isfinite(days) || days < -657434.0 || days >= 2958466.0)
        return {};
    const double whole = std::trunc(days);
    qint64 day = qint64(whole);
    qint64 seconds = std::llround(std::fabs(days - whole) * 86400.0);
    if (seconds >= 86400) {
        seconds -= 86400;
        ++day;
    }
    const QDate date = QDate(1899, 12, 30).addDays(day);
    if (date.year() > 9999)
        return {};
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(seconds * 1000)), Qt::UTC);
}

void require(bool same) {
    if (!same)
        std::abort();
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
    const auto text = [jet3](std::string& out, const char* stored, int count) {
        if (jet3)
            westernText()(out, stored, count);
        else
            Jet::appendJet4Text(out, stored, count);
    };
    JetValue value;
    value.text = "left from the record before";
    if (Jet::fixedValue(value, type, isNull, bytes, length, text)) {
        if (value.kind == JetValue::Kind::DateTime) {
            require(value.dateTime.toQDateTime() == dateTimeByQt(value.real));
            FieldText::storedDateTime(value.dateTime.toQDateTime());
        }
        if (value.kind == JetValue::Kind::Text && !jet3)
            require(QByteArray::fromStdString(value.text) == jet4TextByQt(bytes, length).toUtf8());
        if (value.kind != JetValue::Kind::Text)
            require(value.text.empty());
    }
    std::string japanese;
    japaneseText()(japanese, reinterpret_cast<const char*>(bytes), length);
    require(QString::fromUtf8(japanese.data(), qsizetype(japanese.size())).toUtf8() ==
            QByteArray::fromStdString(japanese));
    if (length >= 8) {
        double days = 0;
        std::memcpy(&days, bytes, sizeof days);
        require(Jet::dateTimeFromDays(days).toQDateTime() == dateTimeByQt(days));
    }
    return 0;
}
