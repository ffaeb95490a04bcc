/*
 * Rewords one kind of database failure, a NUL character in a text, so that it names the box of the
 * window that holds it; the detail and the field of the original error are carried over into the
 * new one.
 */
#include "BoxNamedFailure.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace {
// What the clerk reads beside a box: the caption of the label it belongs to, else its own name.
QString captionOf(const QWidget* window, const QLineEdit* box) {
    const QWidget* control = box;
    // The line edit of an editable combo is a child of the combo, and a label's buddy is then the
    // combo, so the search goes on with that.
    if (auto* combo = qobject_cast<const QComboBox*>(box->parentWidget()); combo && combo->lineEdit() == box)
        control = combo;
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (label->buddy() == control)
            return label->text().remove(QLatin1Char('&')).trimmed();
    }
    return control->accessibleName().trimmed();
}
} // namespace

DataError toldByBox(const DataError& error, const QWidget* window) {
    if (error.kind() != DataError::Kind::NulInText || !window)
        return error;
    for (const QLineEdit* box : window->findChildren<QLineEdit*>()) {
        if (!box->text().contains(QChar(0)))
            continue;
        const QString caption = captionOf(window, box);
        // Without a caption the message could point at nothing, so the search ends here and the
        // original error is returned unchanged.
        if (caption.isEmpty())
            break;
        return DataError(DataError::Kind::NulInText,
                         QStringLiteral("Kotak %1 berisi karakter NUL (kode 0), yang tidak dapat disimpan di server "
                                        "basis data, jadi tidak ada yang disimpan. Hapus karakter itu dari kotak %1 "
                                        "(misalnya dengan mengetik ulang isinya), lalu simpan lagi.")
                             .arg(caption),
                         error.detail())
            .aboutField(error.field());
    }
    return error;
}
