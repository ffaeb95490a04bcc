/*
 * Reads stored bytes as dates, booleans and numbers, writes dates for display and makes texts
 * valid UTF-8, avoiding a QString wherever the usual forms allow it. Dates and booleans try a
 * quick byte-wise form first and pass the rest to FieldText, so the quick paths must give the
 * answers FieldText would. The functions keep no state between calls; appendDisplayDate adds to
 * the caller's string, and validUtf8 may answer with a view into the caller's scratch.
 */
#include "ExportCells.h"

#include "FieldText.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace ExportCells {

namespace {
// The caller must have made sure that from + count lies within the text; nothing is tested here.
bool digits(std::string_view text, std::size_t from, std::size_t count, int& value) {
    value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// The two forms nearly every stored date has, read without a QString: "YYYY-MM-DD" and
// "YYYY-MM-DD HH:MM:SS" (or with a 'T'). Anything else goes the general way.
std::optional<std::optional<DateTime>> parseCanonical(std::string_view s) {
    // The length is tested first, since s[4] and s[7] may be read only then.
    if ((s.size() != 10 && s.size() != 19) || s[4] != '-' || s[7] != '-')
        return std::nullopt;
    DateTime d;
    if (!digits(s, 0, 4, d.year) || !digits(s, 5, 2, d.month) || !digits(s, 8, 2, d.day))
        return std::nullopt;
    if (s.size() == 19) {
        if ((s[10] != ' ' && s[10] != 'T') || s[13] != ':' || s[16] != ':' || !digits(s, 11, 2, d.hour) ||
            !digits(s, 14, 2, d.minute) || !digits(s, 17, 2, d.second))
            return std::nullopt;
        // Two kinds of no: an outer nullopt means another form, to be tried the general way; an
        // empty inner value means this form with an impossible date or time, such as 2023-02-29,
        // and ends the search there.
        if (!QTime::isValid(d.hour, d.minute, d.second))
            return std::optional<DateTime>();
    }
    if (!QDate::isValid(d.year, d.month, d.day))
        return std::optional<DateTime>();
    return std::optional<DateTime>(d);
}

// For 0 to 99 only: 7 gives "07".
char* putTwo(char* at, int value) {
    at[0] = char('0' + value / 10);
    at[1] = char('0' + value % 10);
    return at + 2;
}
} // namespace

std::optional<DateTime> parseStoredDate(std::string_view stored) {
    if (const auto canonical = parseCanonical(stored))
        return *canonical;
    const QDateTime parsed =
        FieldText::parseStoredDateTime(QString::fromUtf8(stored.data(), static_cast<qsizetype>(stored.size())));
    if (!parsed.isValid())
        return std::nullopt;
    const QDate date = parsed.date();
    const QTime time = parsed.time();
    return DateTime{date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()};
}

void appendDisplayDate(std::string& out, const DateTime& date) {
    // Built in place and appended once: two dates a record, a million records.
    char text[32];
    // The buffer holds the worst case: 6 bytes for day and month, 11 for any int year and 9 for
    // the time, 26 in all.
    char* at = putTwo(text, date.day);
    *at++ = '/';
    at = putTwo(at, date.month);
    *at++ = '/';
    if (date.year >= 1000 && date.year <= 9999) {
        at = putTwo(at, date.year / 100);
        at = putTwo(at, date.year % 100);
    } else {
        const std::string year = std::to_string(date.year);
        at = std::copy(year.begin(), year.end(), at);
    }
    if (date.hasTime()) {
        *at++ = ' ';
        at = putTwo(at, date.hour);
        *at++ = ':';
        at = putTwo(at, date.minute);
        *at++ = ':';
        at = putTwo(at, date.second);
    }
    out.append(text, static_cast<size_t>(at - text));
}

bool parseStoredBoolean(std::string_view stored) {
    if (stored == "1")
        return true;
    if (stored == "0" || stored.empty())
        return false;
    return FieldText::parseStoredBoolean(QString::fromUtf8(stored.data(), static_cast<qsizetype>(stored.size())));
}

std::optional<double> parseCNumber(std::string_view stored) {
    // std::from_chars never looks at the C library's locale, where strtod reads "0.875" as 0 on an
    // Indonesian desktop (its decimal sign is the comma).
    double value = 0;
    const char* end = stored.data() + stored.size();
    const auto [stop, failure] = std::from_chars(stored.data(), end, value);
    // stop != end refuses text after the number, such as "12 kg", and isfinite refuses "inf" and
    // "nan", which from_chars accepts. An empty text fails as having no number.
    if (failure != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The result points either to bytes or to scratch, so both must live as long as it is used.
std::string_view validUtf8(std::string_view bytes, std::string& scratch) {
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    // Most stored texts are ASCII: eight bytes at a time until the first that is not.
    while (i + 8 <= n) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data() + i, 8);
        // The high bit of each byte is 0 just for ASCII, so the byte order of the machine does not
        // matter; the loop below takes over at this block.
        if (word & 0x8080808080808080ULL)
            break;
        i += 8;
    }
    while (i < n) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned lowest = 0;
        if ((c & 0xE0) == 0xC0) {
            length = 2;
            lowest = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            lowest = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            lowest = 0x10000;
        } else {
            break;
        }
        if (i + length > n)
            break;
        // Strips the length marks of the first byte: for length 3 the mask is 0xFF >> 4 = 0x0F.
        unsigned code = c & (0xFF >> (length + 1));
        bool ok = true;
        for (std::size_t k = 1; k < length && ok; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            ok = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        if (!ok || code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            break;
        i += length;
    }
    if (i == n)
        return bytes;
    scratch = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
    return scratch;
}

} // namespace ExportCells
