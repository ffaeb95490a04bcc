#include "AboutWindow.h"

#include "Settings.h"
#include "Twips.h"

#include <QCloseEvent>
#include <QLabel>
#include <QTimer>

#include <array>

namespace {
const QColor background(255, 192, 128);
const QColor darkBlue(0, 0, 192);

struct Row {
    const char* caption; // the blanks before the colon are part of it
    int captionLeft;
    int captionTop;
    Settings::Key value;
    int valueLeft;
    int valueTop;
    int colonTop;
};

constexpr std::array rows{
    Row{"Nama    :", 720, 1320, Settings::Key::AuthorName, 2520, 1440, 1320},
    Row{"Nim       :", 720, 1680, Settings::Key::AuthorNim, 2520, 1800, 1680},
    Row{"Kelas    :", 720, 2160, Settings::Key::AuthorClass, 2520, 2160, 2040},
    Row{"Jurusan  :", 720, 2640, Settings::Key::AuthorMajor, 2520, 2640, 2520},
    Row{"Ttl         :", 720, 3120, Settings::Key::AuthorBirth, 2520, 3120, 3000},
    Row{"Alamat   :", 720, 3600, Settings::Key::AuthorAddress, 2520, 3600, 3480},
};
constexpr int colonLeft = 1800;
// Every second Timer2 tick falls due together with a Timer1 tick. A Timer2 tick due this close
// after Timer1's counts as the same moment.
constexpr int sameMomentMs = 10;

void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

QLabel* addLabel(QWidget* parent, const QString& name, const QString& text, const QFont& font, int left, int top) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(font);
    setTextColour(label, darkBlue);
    label->adjustSize();
    label->move(Twips::point(left, top));
    return label;
}
} // namespace

void TitleMotion::stepRed(int outerWidthTwips) {
    colour = QColor(255, 0, 0);
    leftTwips += stepTwips;
    if (leftTwips >= outerWidthTwips)
        leftTwips = 0;
}

void TitleMotion::turnYellow() {
    colour = QColor(255, 255, 0);
}

AboutWindow::AboutWindow(WindowContext context, QWidget* parent)
    : DiklatWindow(QStringLiteral("frmabot"), QStringLiteral("Form1"), 6675, 4575, parent) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, background);
    setPalette(palette);

    buildTitle();
    buildRows(context);
    // The window has no buttons: Escape does what its close box does.
    closeOnEscape();

    // Precise timers: coarse ones may fire up to 5 % late and bunch up with each other.
    stepTimer_ = new QTimer(this);
    stepTimer_->setObjectName(QStringLiteral("Timer1"));
    stepTimer_->setInterval(100);
    stepTimer_->setTimerType(Qt::PreciseTimer);
    connect(stepTimer_, &QTimer::timeout, this, &AboutWindow::stepTimerFired);
    yellowTimer_ = new QTimer(this);
    yellowTimer_->setObjectName(QStringLiteral("Timer2"));
    yellowTimer_->setInterval(50);
    yellowTimer_->setTimerType(Qt::PreciseTimer);
    connect(yellowTimer_, &QTimer::timeout, this, &AboutWindow::yellowTimerFired);
}

void AboutWindow::buildTitle() {
    title_ = new QLabel(QStringLiteral("BIODATA KU"), this);
    title_->setObjectName(QStringLiteral("lbl"));
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSizeF(26.25);
    font.setWeight(QFont::Normal);
    title_->setFont(font);
    title_->resize(Twips::size(3615, 495));
    showTitle();
}

void AboutWindow::buildRows(const WindowContext& context) {
    const QFont rowFont(QStringLiteral("MS Sans Serif"), 12, QFont::Bold);
    QFont colonFont(QStringLiteral("MS Sans Serif"));
    colonFont.setPointSizeF(13.5);
    colonFont.setBold(true);
    int number = 1;
    for (const Row& row : rows) {
        const QString suffix = QString::number(number++);
        addLabel(this, QStringLiteral("caption") + suffix, QString::fromLatin1(row.caption), rowFont, row.captionLeft,
                 row.captionTop);
        addLabel(this, QStringLiteral("colon") + suffix, QStringLiteral(":"), colonFont, colonLeft, row.colonTop);
        addLabel(this, QStringLiteral("value") + suffix, context.settings.text(row.value), rowFont, row.valueLeft,
                 row.valueTop);
    }
}

int AboutWindow::outerWidthTwips() const {
    return Twips::fromPixelsX(frameGeometry().width());
}

void AboutWindow::stepRed() {
    motion_.stepRed(outerWidthTwips());
    showTitle();
}

void AboutWindow::turnYellow() {
    motion_.turnYellow();
    showTitle();
}

void AboutWindow::stepTimerFired() {
    // Taken in the other order, Timer2 would turn the title yellow again before red was ever
    // painted; so a Timer2 tick due at the same moment goes first, and red lasts until the next one.
    const int timer2DueInMs = yellowTimer_->remainingTime();
    if (yellowTimer_->isActive() && timer2DueInMs >= 0 && timer2DueInMs <= sameMomentMs) {
        stepWaiting_ = true;
        return;
    }
    stepRed();
}

void AboutWindow::yellowTimerFired() {
    turnYellow();
    if (stepWaiting_) {
        stepWaiting_ = false;
        stepRed();
    }
}

void AboutWindow::showTitle() {
    setTextColour(title_, motion_.colour);
    title_->move(Twips::toPixelsX(motion_.leftTwips), Twips::toPixelsY(240));
}

void AboutWindow::showEvent(QShowEvent* event) {
    DiklatWindow::showEvent(event);
    if (!stepTimer_->isActive())
        stepTimer_->start();
    if (!yellowTimer_->isActive())
        yellowTimer_->start();
}

void AboutWindow::closeEvent(QCloseEvent* event) {
    DiklatWindow::closeEvent(event);
    if (event->isAccepted()) {
        stepTimer_->stop();
        yellowTimer_->stop();
        stepWaiting_ = false;
    }
}
