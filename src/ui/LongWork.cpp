#include "LongWork.h"

#include "Localisation.h"
#include "WindowRegistry.h"

#include <QApplication>
#include <QLabel>
#include <QProgressDialog>
#include <QScreen>

#include <algorithm>
#include <limits>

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
    // A long label (a folder's path) wraps rather than widening the dialog past a small screen.
    auto* label = new QLabel(dialog_.get());
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    dialog_->setLabel(label);
    dialog_->setLabelText(label_);
    if (const QScreen* screen = dialog_->screen())
        dialog_->setMaximumWidth(screen->availableGeometry().width() * 9 / 10);
    WindowRegistry::fitOnScreen(dialog_.get());
    dialog_->show();
}

bool LongWork::progress(qint64 done, qint64 total) {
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
    total = std::max<qint64>(total, 0);
    done = std::clamp<qint64>(done, 0, total > 0 ? total : std::numeric_limits<qint64>::max());
    QString counted;
    if (total > 0)
        counted = QStringLiteral("%1 dari %2").arg(Localisation::count(done), Localisation::count(total));
    else if (done > 0 && !unit_.isEmpty())
        counted = Localisation::count(done);
    if (!counted.isEmpty() && !unit_.isEmpty())
        counted += QLatin1Char(' ') + unit_;
    dialog_->setLabelText(counted.isEmpty() ? label_ : label_ + QLatin1Char('\n') + counted);
    // A longer text makes the dialog grow; it is kept on the screen.
    if (dialog_->width() > WindowRegistry::roomOnScreen(dialog_.get()).width() ||
        !dialog_->screen()->availableGeometry().contains(dialog_->frameGeometry()))
        WindowRegistry::centreOnScreen(dialog_.get());
    // The bar counts in int; a larger total is shown in thousandths of it.
    constexpr qint64 largest = std::numeric_limits<int>::max();
    const qint64 scale = total > largest ? total / 1000 : 1;
    dialog_->setMaximum(int(total / scale));
    dialog_->setValue(total > 0 ? int(done / scale) : 0);
    // A modal progress dialog lets the events through in setValue; this makes sure it is painted
    // and its Batal button heard also where setValue did not.
    QApplication::processEvents();
    return !cancelled_;
}
