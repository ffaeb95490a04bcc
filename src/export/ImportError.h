#pragma once

#include <QString>
#include <stdexcept>

// A file that cannot be brought in, or an import that was refused, worded for the clerk
// (Indonesian). Nothing is stored when it is thrown.
class ImportError : public std::runtime_error {
public:
    explicit ImportError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

// The clerk stopped the import; nothing was stored.
class ImportCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "import cancelled"; }
};
