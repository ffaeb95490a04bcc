#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// A Jet file that cannot be read, worded for the user (Indonesian).
class JetError : public std::runtime_error {
public:
    explicit JetError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

// Reading an Access (Jet 3 / Jet 4) file through libmdb. libmdb walks the catalog, the table
// definitions and the data pages; the values themselves are decoded here from the row's raw bytes,
// because libmdb 1.0's own conversions lose NULL against the empty text, cut memo texts at the bind
// size, and get dates before 1900 or after about 4637 wrong. Failures throw JetError.

// The column kinds of the Jet format that the import distinguishes.
enum class JetType {
    Boolean,
    Byte,
    Integer,
    LongInteger,
    Money,
    Single,
    Double,
    DateTime,
    Binary,
    Text,
    Ole,
    Memo,
    Other
};

struct JetColumn {
    QString name;
    JetType type = JetType::Other;
    int rawType = 0; // libmdb's type code, for messages
};

// A Date/Time value as calendar parts, rounded to the second; all zero when it is not a date Access
// can hold (years 100 to 9999).
struct JetDateTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;

    bool isValid() const { return year != 0; }
    bool hasTimeOfDay() const { return hour != 0 || minute != 0 || second != 0; }
    // As a Qt date and time (UTC); invalid when this is.
    QDateTime toQDateTime() const;
    friend bool operator==(const JetDateTime&, const JetDateTime&) = default;
};

// One field's value as the import reads it: plain numbers and bytes, so that a table of tens of
// thousands of records is read without a Qt string or date for each of its fields.
struct JetValue {
    enum class Kind { Null, Boolean, Integer, Real, DateTime, Text, Binary };
    Kind kind = Kind::Null;
    bool boolean = false;
    qint64 integer = 0;
    double real = 0.0;    // also the stored days of a Date/Time
    JetDateTime dateTime; // of a Date/Time
    std::string text;     // of a Text or Memo, in UTF-8
    std::string bytes;    // of anything else

    bool isNull() const { return kind == Kind::Null; }
};

namespace Jet {
// A Date/Time value as Jet stores it: days since 1899-12-30 with the time of day as the fraction,
// which is always a positive part of its day, also for days before 1899-12-30 (-1.25 is 1899-12-29
// 06:00). Rounded to the second. Invalid when outside what Access can hold (years 100 to 9999).
JetDateTime dateTimeFromDays(double days);
// A Jet 4 text as stored: UTF-16LE, or, after the marker FF FE, "compressed" runs of one byte per
// character that a zero byte switches to and from UTF-16LE. Appended to `out` in UTF-8; a lone
// surrogate becomes '?', as Qt writes it.
void appendJet4Text(std::string& out, const char* data, int size);
// Turns stored text into UTF-8, appended to `out`.
using TextDecoder = std::function<void(std::string& out, const char* data, int size)>;
// The value of a column of `type` from the bytes the record holds for it, into `value` (whose
// storage is reused), with `text` decoding stored text; NULL when `isNull` (for Yes/No, the flag is
// the value). Memo values, which lie on other pages, are the caller's. False when the bytes are too
// few for the type.
bool fixedValue(JetValue& value, JetType type, bool isNull, const unsigned char* bytes, int size,
                const TextDecoder& text);

// Jet 3 texts, in the file's code page; a byte the code page does not define becomes U+FFFD.
class Jet3Text {
public:
    // Falls back to CP1252 when there is no converter for `codePage`.
    explicit Jet3Text(int codePage);
    ~Jet3Text();
    Jet3Text(const Jet3Text&) = delete;
    Jet3Text& operator=(const Jet3Text&) = delete;

    bool isValid() const;
    // Appends the text in UTF-8 to `out`.
    void operator()(std::string& out, const char* data, int size) const;

private:
    void* decoder_; // iconv_t
};
// A human-readable name of a column kind, for messages.
QString typeName(JetType type);
} // namespace Jet

struct JetFileHandle;

// One table of an open file, positioned before its first record.
class JetTable {
public:
    ~JetTable();
    JetTable(const JetTable&) = delete;
    JetTable& operator=(const JetTable&) = delete;

    const QString& name() const { return name_; }
    const std::vector<JetColumn>& columns() const { return columns_; }
    // The number of records the table's own definition says it holds.
    qint64 declaredRowCount() const;
    // Reads the next record in the file's order into `row` (one value per column, their storage
    // reused from the record before); false at the end.
    bool next(std::vector<JetValue>& row);
    // The number of records next() has delivered.
    qint64 rowsRead() const { return rowsRead_; }

private:
    friend class JetFile;
    JetTable(JetFileHandle& file, void* table, QString name);
    void decode(JetValue& value, int column, bool isNull, int start, int size);
    void memoText(std::string& out, int start, int size, const JetColumn& column);

    JetFileHandle& file_;
    void* table_; // MdbTableDef*
    QString name_;
    std::vector<JetColumn> columns_;
    qint64 rowsRead_ = 0;
};

class JetFile {
public:
    // Opens the file read-only and reads its catalog once. Throws JetError.
    explicit JetFile(const QString& path);
    ~JetFile();
    JetFile(const JetFile&) = delete;
    JetFile& operator=(const JetFile&) = delete;

    const QString& path() const { return path_; }
    bool isJet3() const;
    // The user tables in the catalog, in its order.
    const QStringList& tableNames() const { return tableNames_; }
    // The table with this name (compared as Access does, without regard to letter case), or nullptr.
    // Throws JetError when the table's definition cannot be read.
    std::unique_ptr<JetTable> table(const QString& name);

private:
    QString path_;
    std::unique_ptr<JetFileHandle> handle_;
    QStringList tableNames_;
};
