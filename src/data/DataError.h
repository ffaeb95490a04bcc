#pragma once

#include <QString>
#include <stdexcept>

// A failure of the training database, worded for the clerk (Indonesian). Thrown by the data layer
// and caught at the edge of a window, which shows text() through the message service.
class DataError : public std::runtime_error {
public:
    enum class Kind {
        Missing,
        NotSqlite,
        JetFile,
        BadSchema,
        Locked,
        ReadOnly,
        DiskFull,
        Conflict,
        NoCurrentRecord,
        OutOfMemory,
        Unreachable, // the server does not answer, or the connection to it broke
        LoginRefused,
        NewerSchema, // made by a newer program: its layout is one this program does not know
        Abandoned,   // the clerk stopped waiting for the server (Batal)
        NulInText,   // a text holds the character NUL, which the server cannot store; field() names it
        Other
    };

    // `detail` is more the clerk may want to read or copy (what they typed that was not stored).
    DataError(Kind kind, const QString& text, const QString& detail = {})
        : std::runtime_error(text.toStdString()), kind_(kind), text_(text), detail_(detail) {}

    Kind kind() const { return kind_; }
    const QString& text() const { return text_; }
    const QString& detail() const { return detail_; }
    // The field (its position in the table) the failure is about, or -1.
    int field() const { return field_; }
    DataError& aboutField(int field) {
        field_ = field;
        return *this;
    }

private:
    Kind kind_;
    QString text_;
    QString detail_;
    int field_ = -1;
};
