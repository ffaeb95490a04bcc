#pragma once

#include <QWidget>

// The data control's own bar on screen: first, previous, next and last around its caption. It only
// tells which button was pressed; the window moves its record source.
class NavigationBar : public QWidget {
    Q_OBJECT
public:
    NavigationBar(const QString& objectName, const QString& caption, QWidget* parent = nullptr);

Q_SIGNALS:
    void firstPressed();
    void previousPressed();
    void nextPressed();
    void lastPressed();
};
