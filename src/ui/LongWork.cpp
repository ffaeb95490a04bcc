#include "LongWork.h"

#include <QApplication>
#include <QProgressDialog>

namespace {
// Updating the dialog lets the event loop run, which costs time; a few times a second is enough.
constexpr qint64 updateEveryMs = 50;
} // namespace

WaitCursor::WaitCursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor() {
    QApplication::restoreOverrideCursor();
}

LongWork::LongWork(QWidget* window, QString label, bool cancellable, std::chrono::milliseconds showAfter)
    : window_(window ? window : QApplication::activeWindow()), label_(std::move(label)), cancellable_(cancellable),
      showAfter_(showAfter) {
    started_.start();
}

LongWork::~LongWork() = default;

void LongWork::showDialog() {
    dialog_ = std::make_unique<QProgressDialog>(label_, cancellable_ ? QStringLiteral("Batal") : QString(), 0, 0,
                                                window_.data());
    dialog_->setObjectName(QStringLiteral("frmproses"));
    dialog_->setWindowTitle(QStringLiteral("Mohon tunggu"));
    // Nothing else may be started meanwhile: the work runs inside the click that began it.
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->setMinimumDuration(0);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    QObject::connect(dialog_.get(), &QProgressDialog::canceled, [this] { cancelled_ = true; });
    dialog_->show();
}

bool LongWork::progress(int done, int total) {
    if (cancelled_)
        return false;
    if (!dialog_) {
        if (started_.elapsed() < showAfter_.count())
            return true;
        showDialog();
    } else if (lastUpdate_.isValid() && lastUpdate_.elapsed() < updateEveryMs) {
        return true;
    }
    lastUpdate_.start();
    dialog_->setMaximum(std::max(total, 0));
    if (total > 0)
        dialog_->setLabelText(QStringLiteral("%1\n%2 dari %3").arg(label_).arg(done).arg(total));
    dialog_->setValue(total > 0 ? std::min(done, total) : 0);
    // A modal progress dialog lets the events through in setValue; this makes sure it is painted
    // and its Batal button heard also where setValue did not.
    QApplication::processEvents();
    return !cancelled_;
}
