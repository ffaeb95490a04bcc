#pragma once

#include "ReportComponent.h"

#include <QStringList>

// A report component that only records, in order, every call made to it ("formula:...",
// "destination:0", "windowState:2", "copies:1", "prepare", "print"). Set `failWith` to make the run fail.
class RecordingReportComponent : public ReportComponent {
public:
    explicit RecordingReportComponent(QString file = {}, QStringList* log = nullptr)
        : file_(std::move(file)), log_(log ? log : &ownLog) {}

    QString reportFileName() const override { return file_; }
    void setSelectionFormula(const QString& formula) override { log_->append(QStringLiteral("formula:") + formula); }
    void setDestination(qint32 destination) override {
        log_->append(QStringLiteral("destination:%1").arg(destination));
    }
    void setWindowState(qint32 state) override { log_->append(QStringLiteral("windowState:%1").arg(state)); }
    void setCopiesToPrinter(qint16 copies) override { log_->append(QStringLiteral("copies:%1").arg(copies)); }
    void prepare() override { log_->append(QStringLiteral("prepare")); }
    void printReport() override {
        log_->append(QStringLiteral("print"));
        if (!failWith.isEmpty())
            throw ReportError(failWith);
    }

    QStringList ownLog;
    QString failWith;

private:
    QString file_;
    QStringList* log_;
};
