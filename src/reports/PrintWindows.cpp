/*
 * Holds the frame shared by the print windows and the two windows for SPP and BDP data. The base
 * constructor builds title, counter, buttons and an empty destination group, then tries to make
 * the report component; a derived constructor adds its options and sets the tab order. CETAK runs
 * print(), which reads the counter and the chosen destination and calls the virtual carryOut();
 * the base version makes sure there is a component and passes it to the derived runJob(). Report
 * and data errors on the way end as messages in print().
 */
#include "PrintWindows.h"

#include "DataError.h"
#include "MessageService.h"
#include "Settings.h"
#include "Twips.h"
#include "UpDown.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {
// These measures are in twips, 1440 to the inch, and go through Twips::rect() before a widget gets
// them.
constexpr int windowWidth = 4800;
constexpr int counterTop = 840;
constexpr int rowHeight = 375;
constexpr int optionHeight = 315;
constexpr int buttonHeight = 495;
// The copies box in buildCounterRow() has its first text written out separately, so a change here
// needs the same change there.
constexpr int copiesAtStart = 1;

const QColor darkGreen(0, 128, 0);
const QColor buttonGreen(0, 192, 0);

// A command button that, like the system's, is pressed by Enter while it has the focus; a plain
// window has no default button that would take the key otherwise.
class CommandButton : public QPushButton {
public:
    CommandButton(const QString& objectName, const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
        setObjectName(objectName);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Button, buttonGreen);
        setPalette(palette);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Key_Return is the main key and Key_Enter the one on the number pad. click() emits
        // clicked() just as the mouse does, so the connected slots need not know the difference.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

// An option button that stays a tab stop of its own. Qt keeps one tab stop per exclusive group (the
// last focused button); these windows step through every option in their fixed order instead.
class OptionButton : public QRadioButton {
public:
    OptionButton(const QString& objectName, const QString& caption, QWidget* parent) : QRadioButton(caption, parent) {
        setObjectName(objectName);
    }

protected:
    void focusInEvent(QFocusEvent* event) override {
        // The base class must run first: it is what takes the tab stop away from the group's other
        // buttons, and the loop then gives it back. In the reverse order the base class would have
        // the last word.
        QRadioButton::focusInEvent(event);
        if (QButtonGroup* buttons = group()) {
            for (QAbstractButton* button : buttons->buttons())
                button->setFocusPolicy(Qt::StrongFocus);
        }
    }
};

// Links neighbours in pairs, front to back: {a, b, c} becomes a to b, then b to c. A widget left
// out of the list gets no defined place between them.
void setTabChain(std::initializer_list<QWidget*> widgets) {
    QWidget* previous = nullptr;
    for (QWidget* widget : widgets) {
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

// Makes a bold label on dark green. A pointSize of 0 keeps the default font size.
QLabel* greenLabel(const char* name, const QString& caption, const QColor& textColour, int pointSize, QWidget* parent) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    // A label does not paint its own background by default; without this the green Window colour
    // set below would not show.
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, darkGreen);
    palette.setColor(QPalette::WindowText, textColour);
    label->setPalette(palette);
    QFont font = label->font();
    font.setBold(true);
    if (pointSize > 0)
        font.setPointSize(pointSize);
    label->setFont(font);
    return label;
}
} // namespace

// Derived constructors rely on what is made here: destinations_ must exist before they call
// addOption() with it, and the buttons and counter before they set the tab order.
PrintWindow::PrintWindow(WindowContext context, ReportComponentFactory factory, const QString& name,
                         const QString& title, const char* reportFile, int heightTwips, QWidget* parent)
    : DiklatWindow(name, QStringLiteral("Form1"), windowWidth, heightTwips, parent), context_(context),
      factory_(std::move(factory)), reportFile_(context.settings.dataFile(QString::fromLatin1(reportFile))) {
    title_ = greenLabel("Label1", title, Qt::white, 14, this);
    title_->setAlignment(Qt::AlignCenter);
    title_->setGeometry(Twips::rect(0, 0, windowWidth, 615));
    buildCounterRow();
    destinations_ = new QButtonGroup(this);
    destinations_->setObjectName(QStringLiteral("destinations"));
    destinations_->setExclusive(true);
    buildButtons(heightTwips);
    // The instance lives with the window; a failure to make it is told when the clerk prints.
    makeComponent();
}

PrintWindow::~PrintWindow() = default;

// Lays out label, box, counter and unit from left to right. The box spans 2040 to 2040 + 735 =
// 2775, exactly where the counter starts, so the two look like one control.
void PrintWindow::buildCounterRow() {
    copiesLabel_ = greenLabel("Label12", QStringLiteral("Jumlah Cetak"), Qt::white, 0, this);
    copiesLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    copiesLabel_->setIndent(Twips::toPixelsX(60));
    copiesLabel_->setGeometry(Twips::rect(360, counterTop, 1575, rowHeight));

    copies_ = new QLineEdit(QStringLiteral("1"), this);
    copies_->setObjectName(QStringLiteral("txtcopy"));
    copies_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    copies_->setGeometry(Twips::rect(2040, counterTop, 735, rowHeight));
    copies_->setAccessibleName(QStringLiteral("Jumlah cetak"));

    counter_ = new UpDown(QStringLiteral("up1"), 0, 10, copiesAtStart, this);
    counter_->setGeometry(Twips::rect(2775, counterTop, 255, rowHeight));
    counter_->setAccessibleName(QStringLiteral("Jumlah cetak, naik atau turun"));
    // The link goes one way, from counter to box; text typed into the box does not reach the
    // counter. Being connected after the counter is made, it does not supply the box's first text.
    connect(counter_, &UpDown::valueChanged, this, &PrintWindow::showCopies);

    sheetsLabel_ = greenLabel("Label13", QStringLiteral("Lembar"),
                              QApplication::palette().color(QPalette::HighlightedText), 0, this);
    sheetsLabel_->setAlignment(Qt::AlignCenter);
    sheetsLabel_->setGeometry(Twips::rect(3135, counterTop, 1095, rowHeight));
}

void PrintWindow::buildButtons(int heightTwips) {
    // Measured from the bottom edge, so each window places its buttons by its height alone: 3900
    // gives 3150, and 2790 gives 2040.
    const int top = heightTwips - buttonHeight - 255;
    print_ = new CommandButton(QStringLiteral("cmdcetak"), QStringLiteral("&CETAK"), this);
    print_->setGeometry(Twips::rect(360, top, 1815, buttonHeight));
    cancel_ = new CommandButton(QStringLiteral("Command1"), QStringLiteral("CANC&EL"), this);
    cancel_->setGeometry(Twips::rect(2520, top, 1815, buttonHeight));
    // Every derived window shares this connection; what differs between them goes into carryOut()
    // or runJob().
    connect(print_, &QPushButton::clicked, this, &PrintWindow::print);
    connect(cancel_, &QPushButton::clicked, this, &QWidget::close);
    closeOnEscape(cancel_);
}

// left and top count from the parent, so an option in a frame is placed relative to that frame.
// The id should be zero or more: Qt takes -1 as a request to assign an id itself, and the callers
// read a negative checkedId() as no choice.
QRadioButton* PrintWindow::addOption(const char* name, const QString& caption, QWidget* parent, QButtonGroup* group,
                                     int id, int left, int top, int width) {
    auto* option = new OptionButton(QString::fromLatin1(name), caption, parent);
    option->setGeometry(Twips::rect(left, top, width, optionHeight));
    group->addButton(option, id);
    return option;
}

// checkedId() is -1 while no option is checked. That becomes an empty value, leaving it to the job
// to decide what no choice means.
std::optional<qint32> PrintWindow::chosenDestination() const {
    const int id = destinations_->checkedId();
    if (id < 0)
        return std::nullopt;
    return id;
}

void PrintWindow::showCopies(int value) {
    copies_->setText(QString::number(value));
}

// Returns whether there is a component now. A null result, a ReportError and a DataError each
// leave their text in componentError_ and do not escape, so the constructor can call this without
// failing. Without a factory it returns false and sets no text.
bool PrintWindow::makeComponent() {
    if (!factory_)
        return false;
    try {
        component_ = factory_(reportFile_);
        if (!component_)
            componentError_ = QStringLiteral("Komponen laporan tidak dapat dibuat; tekan CETAK sekali lagi.");
    } catch (const ReportError& error) {
        componentError_ = error.text();
    } catch (const DataError& error) {
        componentError_ = error.text();
    }
    return component_ != nullptr;
}

// A component made once is kept and used again for later prints; only a missing one is made here.
void PrintWindow::carryOut(std::optional<qint32> destination, qint16 copies) {
    // An instance that could not be made with the window is tried again, so a report file put in
    // place meanwhile prints without reopening the window.
    if (!component_ && !makeComponent()) {
        context_.messages.reportError(componentError_);
        return;
    }
    runJob(*component_, destination, copies);
}

// Catches both error kinds here because this runs as a slot, and an exception must not pass
// through Qt's event loop.
void PrintWindow::print() {
    // The copies are the counter's, never what stands in the box beside it.
    const auto copies = static_cast<qint16>(counter_->value());
    try {
        carryOut(chosenDestination(), copies);
    } catch (const ReportError& error) {
        context_.messages.reportError(error.text());
    } catch (const DataError& error) {
        context_.messages.reportError(error);
    }
}

// No option is checked at the start, so until the clerk picks one, both the result choice and the
// destination reach the job as empty values.
SppPrintWindow::SppPrintWindow(WindowContext context, ReportComponentFactory factory, QWidget* parent)
    : PrintWindow(context, std::move(factory), QStringLiteral("frmcetak"), QStringLiteral("CETAK DATA SPP"),
                  ReportJobs::sppFile, 3900, parent) {
    using ReportJobs::ResultChoice;
    results_ = new QButtonGroup(this);
    results_->setObjectName(QStringLiteral("results"));
    results_->setExclusive(true);
    auto* all = addOption("opsemua", QStringLiteral("SEMUA"), this, results_, int(ResultChoice::All), 360, 1440, 1095);
    auto* passed =
        addOption("oplulus", QStringLiteral("LULUS"), this, results_, int(ResultChoice::Passed), 1560, 1440, 1095);
    auto* failed = addOption("optidak", QStringLiteral("TIDAK LULUS"), this, results_, int(ResultChoice::Failed), 2760,
                             1440, 1695);

    auto* frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    // Ends at 1890 + 1020 = 2910, above the buttons at 3150. The two options inside it are placed
    // relative to the frame.
    frame->setGeometry(Twips::rect(360, 1890, 2415, 1020));
    preview_ =
        addOption("opprev", QStringLiteral("Preview"), frame, destinations_, ReportComponent::Preview, 240, 240, 1815);
    printer_ =
        addOption("opprint", QStringLiteral("Printer"), frame, destinations_, ReportComponent::Printer, 240, 600, 1815);

    // Has to follow the creation of every widget in the list; the chain starts at the print
    // button, which also gets the focus.
    setTabChain({print_, copies_, cancel_, counter_, all, passed, failed, preview_, printer_});
    print_->setFocus();
}

// The group's ids were cast from ResultChoice in the constructor, so the cast back is exact.
std::optional<ReportJobs::ResultChoice> SppPrintWindow::chosenResults() const {
    const int id = results_->checkedId();
    if (id < 0)
        return std::nullopt;
    return ReportJobs::ResultChoice(id);
}

// Reads the result options at the moment of printing, so a choice changed since the last print
// takes effect.
void SppPrintWindow::runJob(ReportComponent& component, std::optional<qint32> destination, qint16 copies) {
    ReportJobs::runSppReport(component, chosenResults(), destination, copies);
}

// Has no result options, so its two destinations stand directly in the window, side by side, and
// not in a frame.
BdpPrintWindow::BdpPrintWindow(WindowContext context, ReportComponentFactory factory, QWidget* parent)
    : PrintWindow(context, std::move(factory), QStringLiteral("frmcetbdp"), QStringLiteral("CETAK DATA BDP"),
                  ReportJobs::bdpFile, 2790, parent) {
    preview_ =
        addOption("opprev", QStringLiteral("Preview"), this, destinations_, ReportComponent::Preview, 360, 1440, 1815);
    printer_ = addOption("opprint", QStringLiteral("Printer"), this, destinations_, ReportComponent::Printer, 2520,
                         1440, 1815);

    // Unlike in the SPP window, the chain and the focus start at the cancel button, so pressing
    // Enter right after opening closes the window instead of printing.
    setTabChain({cancel_, copies_, print_, counter_, preview_, printer_});
    cancel_->setFocus();
}

void BdpPrintWindow::runJob(ReportComponent& component, std::optional<qint32> destination, qint16 copies) {
    ReportJobs::runBdpReport(component, destination, copies);
}
