#include "MessageService.h"

#include "EntryControls.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

namespace {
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
} // namespace

MessageAnswer QtMessageService::show(const Message& message) {
    QMessageBox box(qtIcon(message.icon), message.title.isEmpty() ? applicationTitle_ : message.title, message.text,
                    QMessageBox::NoButton, QApplication::activeWindow());
    // A clerk may want to copy what a message names (a file, what they typed): the text can be selected.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    if (!message.detail.isEmpty())
        box.setDetailedText(message.detail);
    if (message.buttons == MessageButtons::YesNo) {
        box.addButton(QMessageBox::Yes)->setText(QStringLiteral("&Ya"));
        box.addButton(QMessageBox::No)->setText(QStringLiteral("&Tidak"));
        box.setDefaultButton(QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
    }
    box.addButton(QMessageBox::Ok);
    box.exec();
    return MessageAnswer::Ok;
}

QString QtMessageService::input(const QString& prompt, const QString& title) {
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(title.isEmpty() ? applicationTitle_ : title);
    dialog.setLabelText(prompt);
    dialog.setInputMode(QInputDialog::TextInput);
    if (auto* box = dialog.findChild<QLineEdit*>())
        takeAnyLength(box);
    dialog.setTextValue(QString());
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Batal"));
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
        constexpr int modifiedColumn = 3;
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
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
