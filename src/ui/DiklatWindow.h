#pragma once

#include <QWidget>

class QAbstractButton;

// A top-level window of the program: known by its name (its objectName), with a caption and an
// inner area given in twips. Closing it tells the registry, which then forgets and deletes it.
class DiklatWindow : public QWidget {
    Q_OBJECT
public:
    DiklatWindow(const QString& name, const QString& caption, int widthTwips, int heightTwips,
                 QWidget* parent = nullptr);

Q_SIGNALS:
    void closed();

protected:
    // Escape does what the window's TUTUP or CANCEL button does, by clicking it; without a button it
    // closes the window. Escape in an open list or calendar only closes that first.
    void closeOnEscape(QAbstractButton* closeButton = nullptr);

    void closeEvent(QCloseEvent* event) override;
};
