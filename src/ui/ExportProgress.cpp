#include "ExportProgress.h"

#include <QProgressDialog>

namespace {
// The window's scale; the export's own count may exceed what an int holds.
constexpr int steps = 1000;
} // namespace

ExportProgress::ExportProgress(QWidget* parent, const QString& label)
    : dialog_(std::make_unique<QProgressDialog>(label, QStringLiteral("Batal"), 0, steps, parent)) {
    dialog_->setObjectName(QStringLiteral("frmproses"));
    dialog_->setWindowTitle(QStringLiteral("Ekspor"));
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setMinimumDuration(1000);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->setValue(0);
}

ExportProgress::~ExportProgress() = default;

bool ExportProgress::report(qint64 done, qint64 total) {
    const int value = total > 0 ? int(std::clamp<qint64>(done * steps / total, 0, steps)) : steps;
    // Setting the value lets a modal progress window process its events, a click on Batal included.
    dialog_->setValue(value);
    return !dialog_->wasCanceled();
}
