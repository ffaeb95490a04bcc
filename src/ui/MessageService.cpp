#include "MessageService.h"

#include "BriefNotice.h"
#include "EntryControls.h"
#include "WindowRegistry.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGridLayout>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSpacerItem>

#include <algorithm>
#include <cmath>

namespace {
// The window icon and the minimise, maximise and close buttons of a title bar, and the room each
// takes with its padding, in the screen's pixels.
constexpr int titleBarButtons = 4;
constexpr int titleBarButtonWidth = 28;

QMessageBox::Icon qtIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::None:
        return QMessageBox::NoIcon;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Critical:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

// QMessageBox makes itself as wide as a small screen for a long text, and its frame then hangs over
// the edges; this one keeps to the room beside its frame, its text wrapped to that width.
class FittingMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        const QSize room = WindowRegistry::roomOnScreen(this);
        if (width() <= room.width() && height() <= room.height())
            return;
        const int width = std::min(this->width(), room.width());
        layout()->activate();
        const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : this->height();
        setFixedSize(width, std::min(height, room.height()));
        WindowRegistry::centreOnScreen(this);
    }
};

// Window managers set an icon and three buttons beside a window's title and cut what does not fit
// ("D…"); QMessageBox leaves them 50 pixels, and a box with a short text is narrow. It is made wide
// enough for its title beside them (in the bold face title bars use), as far as the screen allows.
void makeRoomForTheTitle(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    // The frame is drawn at the screen's own pixels, whatever the program's scale.
    const double scale = box.devicePixelRatioF() > 0 ? box.devicePixelRatioF() : 1.0;
    const int decoration = int(std::ceil(titleBarButtons * titleBarButtonWidth / scale));
    int width = QFontMetrics(font).horizontalAdvance(box.windowTitle()) + decoration;
    if (const QScreen* screen = box.screen())
        width = std::min(width, screen->availableGeometry().width() * 9 / 10);
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}
} // namespace

MessageAnswer QtMessageService::show(const Message& message) {
    FittingMessageBox box(qtIcon(message.icon), message.title.isEmpty() ? applicationTitle_ : message.title,
                          message.text, QMessageBox::NoButton, QApplication::activeWindow());
    // A clerk may want to copy what a message names (a file, what they typed): the text can be selected.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    if (!message.detail.isEmpty())
        box.setDetailedText(message.detail);
    if (message.buttons == MessageButtons::YesNo) {
        box.addButton(QMessageBox::Yes)->setText(QStringLiteral("&Ya"));
        box.addButton(QMessageBox::No)->setText(QStringLiteral("&Tidak"));
        box.setDefaultButton(message.defaultAnswer == MessageAnswer::No ? QMessageBox::No : QMessageBox::Yes);
    } else {
        box.addButton(QMessageBox::Ok);
    }
    makeRoomForTheTitle(box);
    const int answer = box.exec();
    if (message.buttons == MessageButtons::Ok)
        return MessageAnswer::Ok;
    return answer == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

QString QtMessageService::input(const QString& prompt, const QString& title) {
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(title.isEmpty() ? applicationTitle_ : title);
    dialog.setLabelText(prompt);
    dialog.setInputMode(QInputDialog::TextInput);
    // QInputDialog offers no access to its line edit, so it is looked up among the children, after
    // the text mode is set.
    if (auto* box = dialog.findChild<QLineEdit*>())
        takeAnyLength(box);
    dialog.setTextValue(QString());
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Batal"));
    // An empty box confirmed with OK also gives an empty text, so callers cannot tell it from
    // Batal with isEmpty().
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.textValue();
}

namespace {
// The file list's "Tanggal Diubah" column in the program's Indonesian: Qt writes it in the system's
// locale, which is whatever LANG says.
class LocalDates : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        // QFileSystemModel numbers its columns from 0: name, size, type, date modified.
        constexpr int modifiedColumn = 3;
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        // The index belongs to this proxy and must be mapped before the file model can use it.
        // QLocale() is the default locale that Localisation::install() sets.
        if (files && index.column() == modifiedColumn && role == Qt::DisplayRole)
            return QLocale().toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
        return QIdentityProxyModel::data(index, role);
    }
};
} // namespace

QString QtMessageService::saveFileName(const SaveQuestion& question) {
    // Qt's own dialog, which speaks the program's Indonesian; a desktop's native one would not.
    QFileDialog dialog(QApplication::activeWindow(), question.title, QFileInfo(question.proposedPath).absolutePath(),
                       question.filter);
    dialog.setObjectName(QStringLiteral("dlgsimpan"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setProxyModel(new LocalDates(&dialog));
    // "laporan" is checked for replacing as "laporan.pdf", the name it will be written under.
    static const QRegularExpression pattern(QStringLiteral("\\(\\*\\.(\\w+)"));
    const QRegularExpressionMatch ending = pattern.match(question.filter);
    if (ending.hasMatch())
        dialog.setDefaultSuffix(ending.captured(1));
    dialog.selectFile(QFileInfo(question.proposedPath).fileName());
    WindowRegistry::fitOnScreen(&dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString QtMessageService::openFileName(const OpenQuestion& question) {
    QFileDialog dialog(QApplication::activeWindow(), question.title, question.folder, question.filter);
    dialog.setObjectName(QStringLiteral("dlgbuka"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setProxyModel(new LocalDates(&dialog));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void QtMessageService::notify(const QString& text, QWidget* window) {
    BriefNotice::show(window ? window->window() : QApplication::activeWindow(), text);
}
