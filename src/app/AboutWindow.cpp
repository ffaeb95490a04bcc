#include "AboutWindow.h"

#include "Settings.h"
#include "Twips.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QTimer>

#include <algorithm>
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
};

constexpr std::array rows{
    Row{"Nama    :", 720, 1320, Settings::Key::AuthorName, 2520},
    Row{"Nim       :", 720, 1680, Settings::Key::AuthorNim, 2520},
    Row{"Kelas    :", 720, 2160, Settings::Key::AuthorClass, 2520},
    Row{"Jurusan  :", 720, 2640, Settings::Key::AuthorMajor, 2520},
    Row{"Ttl         :", 720, 3120, Settings::Key::AuthorBirth, 2520},
    Row{"Alamat   :", 720, 3600, Settings::Key::AuthorAddress, 2520},
};
constexpr int colonLeft = 1800;
// Room between a caption's word and the colons, and between the colons and the values.
constexpr int gapTwips = 90;
// Every second Timer2 tick falls due together with a Timer1 tick. A Timer2 tick due this close
// after Timer1's counts as the same moment.
constexpr int sameMomentMs = 10;

// A row's caption. Its colon, after a run of blanks that lines up only in the font the window was
// drawn with, is shown by the row's colon label, in one column with the other rows' colons; the
// caption shows its word. Its text stays the whole caption.
class RowCaption : public QLabel {
public:
    using QLabel::QLabel;

    QString word() const { return text().section(QLatin1Char(':'), 0, 0).trimmed(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(font());
        painter.drawText(contentsRect(), int(alignment()), word());
    }
};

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
    // The size follows from text and font, so it is taken after setFont(); no layout corrects it
    // later.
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
    // The colons stand in one column right of the widest caption word, the values in one column right
    // of them, each on its row's line (whatever font stands in for MS Sans Serif).
    const QFontMetrics rowMetrics(rowFont);
    const QFontMetrics colonMetrics(colonFont);
    int widestWord = 0;
    for (const Row& row : rows) {
        const QString word = QString::fromLatin1(row.caption).section(QLatin1Char(':'), 0, 0).trimmed();
        widestWord = std::max(widestWord, Twips::toPixelsX(row.captionLeft) + rowMetrics.horizontalAdvance(word));
    }
    const int gap = Twips::toPixelsX(gapTwips);
    const int colonX = std::max(Twips::toPixelsX(colonLeft), widestWord + gap);
    const int valueX = std::max(Twips::toPixelsX(rows.front().valueLeft),
                                colonX + colonMetrics.horizontalAdvance(QLatin1Char(':')) + gap);
    int number = 1;
    for (const Row& row : rows) {
        const QString suffix = QString::number(number++);
        const QPoint captionAt = Twips::point(row.captionLeft, row.captionTop);
        auto* caption = new RowCaption(QString::fromLatin1(row.caption), this);
        caption->setObjectName(QStringLiteral("caption") + suffix);
        caption->setFont(rowFont);
        setTextColour(caption, darkBlue);
        caption->adjustSize();
        caption->move(captionAt);
        const int baseline = captionAt.y() + rowMetrics.ascent();
        addLabel(this, QStringLiteral("colon") + suffix, QStringLiteral(":"), colonFont, 0, 0)
            ->move(colonX, baseline - colonMetrics.ascent());
        addLabel(this, QStringLiteral("value") + suffix, context.settings.text(row.value), rowFont, 0, 0)
            ->move(valueX, baseline - rowMetrics.ascent());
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
