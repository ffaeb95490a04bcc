#pragma once

#include <QString>
#include <stdexcept>

// A failure inside the report engine (layout file, formula, data), worded for the clerk. The report
// component turns it into the ReportError that the windows show.
class EngineError : public std::runtime_error {
public:
    explicit EngineError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};
