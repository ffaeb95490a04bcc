#include "MainMenu.h"

#include "MessageService.h"
#include "Twips.h"
#include "WindowRegistry.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

#include <algorithm>

// The pictures are compiled into this library; naming them here keeps the linker from dropping them.
static void loadResources() {
    Q_INIT_RESOURCE(resources);
}

MainMenu::MainMenu(WindowContext context, std::function<void()> showSummary, QWidget* parent)
    : DiklatWindow(QStringLiteral("frmutama"), QStringLiteral("MENU UTAMA"), 8310, 7845, parent), context_(context),
      showSummary_(std::move(showSummary)) {
    loadResources();
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(224, 224, 224));
    setPalette(palette);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("menuBar"));
    layout->setMenuBar(bar);
    buildMenus(bar);
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    layout->addWidget(client);
    buildPicture(client);
    // The inner area excludes the menu bar.
    resize(width(), height() + bar->sizeHint().height());
}

QAction* MainMenu::addItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut,
                           const QString& window) {
    auto* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(shortcut);
    // Shortcuts belong to this window alone, so Ctrl+C and Ctrl+A keep their usual meaning in the boxes
    // of the other windows.
    action->setShortcutContext(Qt::WindowShortcut);
    if (!window.isEmpty())
        connect(action, &QAction::triggered, this, [this, window] { openWindow(window); });
    return action;
}

void MainMenu::buildMenus(QMenuBar* bar) {
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("File"));
    addItem(file, "dnp", QStringLiteral("DNP"), QKeySequence(Qt::CTRL | Qt::Key_A), QStringLiteral("frmdnp"));
    addItem(file, "spp", QStringLiteral("SPP"), QKeySequence(Qt::CTRL | Qt::Key_B), QStringLiteral("frmgaya"));
    addItem(file, "materi", QStringLiteral("MATERI"), QKeySequence(Qt::CTRL | Qt::Key_D), QStringLiteral("frmmateri"));
    addItem(file, "unit", QStringLiteral("UNIT"), QKeySequence(Qt::CTRL | Qt::Key_E), QStringLiteral("frmunit"));
    file->addSeparator()->setObjectName(QStringLiteral("batas"));
    QAction* exit = addItem(file, "exit", QStringLiteral("KELUAR"), QKeySequence(Qt::CTRL | Qt::Key_C), {});
    connect(exit, &QAction::triggered, this, &MainMenu::exitRequested);

    QMenu* reports = bar->addMenu(QStringLiteral("&LAPORAN"));
    reports->setObjectName(QStringLiteral("laporan"));
    addItem(reports, "bdp", QStringLiteral("CETAK BDP"), QKeySequence(Qt::CTRL | Qt::Key_J),
            QStringLiteral("frmcetbdp"));
    addItem(reports, "cetak", QStringLiteral("Cetak SPP"), QKeySequence(Qt::CTRL | Qt::Key_G),
            QStringLiteral("frmcetak"));
    // The summary that frmgaya's grid menu also runs ("Ringkasan..."), straight to the preview.
    QAction* summary = addItem(reports, "ringkasan", QStringLiteral("Ringkasan Hasil Pelatihan"), {}, {});
    connect(summary, &QAction::triggered, this, [this] {
        if (showSummary_)
            showSummary_();
    });

    QMenu* about = bar->addMenu(QStringLiteral("&About"));
    about->setObjectName(QStringLiteral("ABOUT"));
    addItem(about, "program", QStringLiteral("PROGRAMER"), {}, QStringLiteral("frmabot"));

    // KELUAR on the bar is a command itself, not a menu.
    QAction* keluar = bar->addAction(QStringLiteral("&KELUAR"));
    keluar->setObjectName(QStringLiteral("keluar"));
    connect(keluar, &QAction::triggered, this, &MainMenu::exitRequested);
}

void MainMenu::buildPicture(QWidget* client) {
    // The picture and its caption stand together in the middle of the inner area, also when a small
    // screen makes the window smaller than its design size.
    auto* stage = new QWidget(client);
    stage->setObjectName(QStringLiteral("stage"));
    auto* centre = new QVBoxLayout(client);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(stage, 0, Qt::AlignCenter);

    auto* picture = new QLabel(stage);
    picture->setObjectName(QStringLiteral("Picture1"));
    picture->setFrameShape(QFrame::NoFrame);
    picture->setPixmap(QPixmap(QStringLiteral(":/images/logo.jpg")));
    picture->setAlignment(Qt::AlignCenter);
    const QSize pictureSize = Twips::size(3135, 2895);
    picture->setFixedSize(pictureSize);

    // A sibling lying over the picture, not its child: the caption may be wider than the picture
    // in the font that stands in for MS Sans Serif, and a child would be cut at the picture's edges.
    auto* caption = new QLabel(QStringLiteral("PT BRANTEL (PERSERO)"), stage);
    caption->setObjectName(QStringLiteral("Label1"));
    caption->setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("MS Sans Serif"), 12, QFont::Bold);
    caption->setFont(font);
    caption->setAutoFillBackground(true);
    const int captionHeight = Twips::toPixelsY(375);
    const int captionWidth = std::max(pictureSize.width(), caption->sizeHint().width());
    stage->setFixedSize(captionWidth, pictureSize.height());
    picture->move((captionWidth - pictureSize.width()) / 2, 0);
    caption->setGeometry(0, pictureSize.height() - captionHeight, captionWidth, captionHeight);
}

QAction* MainMenu::item(const QString& name) const {
    return findChild<QAction*>(name);
}

void MainMenu::openWindow(const QString& name) {
    context_.windows.openOrReport(name, context_.messages);
}

void MainMenu::closeEvent(QCloseEvent* event) {
    // Closing the main menu ends the program, as KELUAR does.
    DiklatWindow::closeEvent(event);
    if (event->isAccepted())
        Q_EMIT exitRequested();
}
