#pragma once

#include <QString>
#include <stdexcept>

// A failed export, worded for the clerk (Indonesian). No file is left behind when it is thrown.
class ExportError : public std::runtime_error {
public:
    explicit ExportError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

// The clerk stopped the export; nothing was written.
class ExportCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "export cancelled"; }
};
