#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

// The report component that a window owns: one instance per window, holding its settings from one
// run to the next while the window stays open. These are all the operations the program uses.
class ReportComponent {
public:
    enum Destination : qint32 { Preview = 0, Printer = 1 };
    enum WindowState : qint32 { Maximized = 2 };

    virtual ~ReportComponent() = default;

    // Full path of the report layout; fixed when the instance is made.
    virtual QString reportFileName() const = 0;
    virtual void setSelectionFormula(const QString& formula) = 0;
    virtual void setDestination(qint32 destination) = 0;
    virtual void setWindowState(qint32 state) = 0;
    virtual void setCopiesToPrinter(qint16 copies) = 0;
    // The preparation call made once before each run.
    virtual void prepare() = 0;
    // Produces the report with the settings now held. Throws ReportError on failure.
    virtual void printReport() = 0;
};

// A failure of a report run, worded for the clerk.
class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

// Makes the instance a window owns, for the report file at this full path.
using ReportComponentFactory = std::function<std::unique_ptr<ReportComponent>(const QString& reportFile)>;
