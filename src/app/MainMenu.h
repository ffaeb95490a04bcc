#pragma once

#include "DiklatWindow.h"
#include "WindowContext.h"

#include <functional>

class QAction;
class QLabel;
class QMenuBar;

// frmutama: the window shown at start, the hub from which every other window opens.
class MainMenu : public DiklatWindow {
    Q_OBJECT
public:
    // `showSummary` runs the summary of the training results ("Ringkasan Hasil Pelatihan" under LAPORAN).
    MainMenu(WindowContext context, std::function<void()> showSummary, QWidget* parent = nullptr);

    // The menu item by its name (dnp, spp, materi, unit, exit, bdp, cetak, ringkasan, program, keluar).
    QAction* item(const QString& name) const;

Q_SIGNALS:
    // Either KELUAR: the program ends.
    void exitRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* addItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut,
                     const QString& window);
    void openWindow(const QString& name);
    void buildMenus(QMenuBar* bar);
    void buildPicture(QWidget* client);

    WindowContext context_;
    std::function<void()> showSummary_;
};
