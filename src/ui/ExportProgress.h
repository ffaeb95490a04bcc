#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QtGlobal>
#include <memory>

class QProgressDialog;
class QWidget;

// The progress window of a long export: it appears only when the export will take longer than about
// a second, shows how far it is and offers "Batal". Everything runs on the one thread; each report
// lets the window repaint and see a click on Batal.
class ExportProgress {
public:
    ExportProgress(QWidget* parent, const QString& label);
    ~ExportProgress();
    ExportProgress(const ExportProgress&) = delete;
    ExportProgress& operator=(const ExportProgress&) = delete;

    // Returns false once the clerk has pressed Batal.
    bool report(qint64 done, qint64 total);

private:
    std::unique_ptr<QProgressDialog> dialog_;
};
