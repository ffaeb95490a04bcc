#pragma once

#include <QWidget>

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
    void closeEvent(QCloseEvent* event) override;
};
