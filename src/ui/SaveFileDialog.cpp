#include "SaveFileDialog.h"

#include "Settings.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>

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

QString askSaveFile(QWidget* parent, Settings& settings, const SaveFileRequest& request) {
    QFileDialog dialog(parent, request.title, settings.saveFolder(), request.filter);
    dialog.setObjectName(QStringLiteral("dlgsimpan"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setProxyModel(new LocalDates(&dialog));
    // Added before the dialog asks whether to replace an existing file, so "laporan" is checked as "laporan.pdf".
    if (request.suffix.startsWith(QLatin1Char('.')))
        dialog.setDefaultSuffix(request.suffix.mid(1));
    dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    QString path = dialog.selectedFiles().constFirst();
    if (!request.suffix.isEmpty() && !path.endsWith(request.suffix, Qt::CaseInsensitive))
        path += request.suffix;
    // Not remembering the folder only costs the clerk a click next time; the save itself goes on.
    settings.setSaveFolder(QFileInfo(path).absolutePath());
    return path;
}
