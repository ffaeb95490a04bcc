// diklat-screenshots OUTPUT_FOLDER: pictures of the program's real windows for the clerk's guide
// (docs/panduan.md), made on a demonstration data folder of its own. Each window is taken as it
// shows when it opens, focus included, since that is what the clerk compares it with; menus and the
// calendar as a click opens them. scripts/screenshots runs it under Xvfb with a window manager, so
// the pictures show the windows' title bars; on a platform without one the windows are grabbed
// without their frames.

#include "Application.h"
#include "BandedReportComponent.h"
#include "BrowseWindow.h"
#include "Connection.h"
#include "DataSession.h"
#include "DataSource.h"
#include "DemoData.h"
#include "DiklatWindow.h"
#include "ImportDialog.h"
#include "Localisation.h"
#include "MessageService.h"
#include "ReportJobs.h"
#include "ReportLayouts.h"
#include "Settings.h"
#include "WindowRegistry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <cstdio>

namespace {
// Boxes are answered without being shown; what they said is told on standard error.
class AnsweringMessages : public MessageService {
public:
    MessageAnswer show(const Message& message) override {
        std::fprintf(stderr, "pesan: %s\n", qPrintable(message.text));
        return message.buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
    }
    QString input(const QString& prompt, const QString&) override {
        std::fprintf(stderr, "masukan: %s\n", qPrintable(prompt));
        return {};
    }
    QString saveFileName(const SaveQuestion& question) override {
        std::fprintf(stderr, "simpan: %s\n", qPrintable(question.title));
        return {};
    }
    void notify(const QString& text, QWidget*) override {
        std::fprintf(stderr, "pemberitahuan: %s\n", qPrintable(text));
    }
};

// Keeps events running for at least ms milliseconds of real time. One pass would not do: showing,
// raising and painting also wait on the window system, which answers in its own time. The short
// sleep keeps the loop from using a whole processor.
void settle(int ms = 400) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
}

class Camera {
public:
    explicit Camera(QString folder) : folder_(std::move(folder)) {}

    // The window with its frame as the screen shows it, `extra` (a popup) included.
    void shoot(const QString& name, QWidget* window, QWidget* extra = nullptr) {
        window->raise();
        window->activateWindow();
        settle();
        // Taken after settling, because the frame is known only once the window manager has placed
        // the window.
        QRect area = window->frameGeometry();
        if (extra)
            area = area.united(extra->frameGeometry());
        QPixmap picture;
        // Window 0 stands for the whole screen, so the grab takes whatever is visible within area,
        // title bar and popup included. That is why the window is raised first.
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            picture = window->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        else
            picture = window->grab();
        const QString path = QDir(folder_).filePath(name + QStringLiteral(".png"));
        if (!picture.save(path))
            std::fprintf(stderr, "gagal menyimpan %s\n", qPrintable(path));
        else
            std::printf("%s\n", qPrintable(path));
    }

private:
    QString folder_;
};

// Finds a widget by object name at any depth. A missing one ends the run through qFatal, so
// callers use the result without a null check, and a renamed widget shows up at once with the
// window's name.
template <typename T> T* child(QWidget* window, const char* name) {
    T* found = window->findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("%s has no %s", qPrintable(window->objectName()), name);
    return found;
}

// The report preview that a run just opened.
QWidget* shownPreview() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("frmpratinjau") && window->isVisible())
            return window;
    }
    qFatal("no report preview opened");
}

// The preview as a clerk sees it on an office screen: a normal window at 75 %, the page's whole width.
void shootPreview(Camera& camera, const QString& name) {
    settle();
    QWidget* preview = shownPreview();
    preview->showNormal();
    preview->resize(1000, 680);
    child<QComboBox>(preview, "cbozoom")->setCurrentIndex(1);
    WindowRegistry::centreOnScreen(preview);
    camera.shoot(name, preview);
    preview->close();
}
} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("diklat"));
    Localisation::install(app);
    if (argc != 2) {
        std::fprintf(stderr, "Pemakaian: diklat-screenshots FOLDER_KELUARAN\n");
        return 2;
    }
    const QString output = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(output);

    QTemporaryDir home;
    Settings settings(home.filePath(QStringLiteral("diklat.ini")));
    settings.setValue(Settings::Key::DataFolder, home.filePath(QStringLiteral("data")) + QLatin1Char('/'));
    settings.sync();
    QDir().mkpath(settings.dataFolder());
    const DataSource source = DataSource::sqliteFile(settings.databasePath());
    Connection::create(source);
    DemoData::insert(*Connection::open(source));
    ReportLayouts::install(settings.dataFolder());

    AnsweringMessages messages;
    WindowRegistry windows;
    DataSession session(settings);
    Application application({settings, session, messages, windows});
    application.start();
    Camera camera(output);
    QWidget* menu = windows.find(QStringLiteral("frmutama"));
    camera.shoot(QStringLiteral("menu-utama"), menu);

    DiklatWindow* participants = windows.open(QStringLiteral("frmdnp"));
    camera.shoot(QStringLiteral("dnp"), participants);
    child<QTabWidget>(participants, "SSTab1")->setCurrentIndex(1);
    camera.shoot(QStringLiteral("dnp-browse"), participants);
    child<QTabWidget>(participants, "SSTab1")->setCurrentIndex(0);

    // "Impor dari Excel/CSV..." of the grid menu, over a unit's list with the problems such lists
    // have: a NIP already registered, one too long, a date that does not read, a unit not in the list.
    {
        const QString sent = home.filePath(QStringLiteral("peserta-unit-hukum.csv"));
        QFile file(sent);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(sent));
        file.write("NIP;Nama_Peserta;Tempat_Lahir;Tanggal_Lahir;Tanggal_Pelatihan;unit;Materi\r\n"
                   "20001;Yusuf Maulana;Bandung;12/04/1979;02/08/2004;Bagian Umum;Pelayanan Prima\r\n"
                   "10234;Siti Nurhaliza;Bandung;12/04/1975;02/08/2004;Bagian Keuangan;Pengantar Komputer\r\n"
                   "200031;Lestari Putri;Garut;1-5-1984;02/08/2004;Bagian Umum;Pelayanan Prima\r\n"
                   "20004;Bambang Irawan;Depok;31/02/1980;02/08/2004;Bagian SDM;Pelayanan Prima\r\n"
                   "20005;Nur Aini;Bekasi;1986-10-07;02/08/2004;Bagian Hukum;Pengantar Komputer\r\n"
                   "20006;Taufik Hidayat;Cirebon;07/03/1981;02/08/2004;Bagian SDM;Kepemimpinan Tingkat IV\r\n");
        file.close();
        auto* browse = qobject_cast<BrowseWindow*>(participants);
        browse->gridMenu()->findChild<QAction*>(QStringLiteral("mnuimpor"))->trigger();
        auto* dialog = child<ImportDialog>(participants, "frmimpor");
        dialog->openFile(sent);
        camera.shoot(QStringLiteral("impor"), dialog);
        dialog->close();
    }

    // The LAPORAN menu, opened from the bar.
    auto* bar = child<QMenuBar>(menu, "menuBar");
    QMenu* reports = menu->findChild<QMenu*>(QStringLiteral("laporan"));
    bar->setActiveAction(reports->menuAction());
    settle();
    camera.shoot(QStringLiteral("menu-laporan"), menu, reports);
    reports->hide();

    DiklatWindow* registration = windows.open(QStringLiteral("frmbarudnp"));
    camera.shoot(QStringLiteral("input-baru"), registration);
    auto* birth = child<QDateEdit>(registration, "dt1");
    birth->setFocus();
    QCalendarWidget* calendar = birth->calendarWidget();
    // A click on the picker's arrow opens its calendar.
    const QPointF arrow(birth->width() - 6, birth->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, arrow, birth->mapToGlobal(arrow), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(birth, &press);
    settle();
    camera.shoot(QStringLiteral("kalender"), registration, calendar->window());
    calendar->window()->hide();
    windows.closeAll();
    application.start();

    auto* results = qobject_cast<BrowseWindow*>(windows.open(QStringLiteral("frmgaya")));
    camera.shoot(QStringLiteral("spp"), results);
    // The table's menu, as a right-click in it opens it.
    QWidget* grid = child<QWidget>(results, "DataGrid1");
    QMenu* gridMenu = results->gridMenu();
    gridMenu->popup(grid->mapToGlobal(QPoint(grid->width() / 3, grid->height() / 3)));
    settle();
    camera.shoot(QStringLiteral("menu-tabel"), results, gridMenu);
    gridMenu->hide();
    DiklatWindow* result = windows.open(QStringLiteral("frmaddspp"));
    camera.shoot(QStringLiteral("input-spp"), result);
    windows.closeAll();
    application.start();

    DiklatWindow* materials = windows.open(QStringLiteral("frmmateri"));
    camera.shoot(QStringLiteral("materi"), materials);
    DiklatWindow* material = windows.open(QStringLiteral("frmadd"));
    camera.shoot(QStringLiteral("materi-baru"), material);
    windows.closeAll();
    application.start();

    DiklatWindow* print = windows.open(QStringLiteral("frmcetak"));
    camera.shoot(QStringLiteral("cetak-spp"), print);
    child<QAbstractButton>(print, "cmdcetak")->click();
    shootPreview(camera, QStringLiteral("pratinjau"));
    windows.closeAll();
    application.start();

    // The summary, as LAPORAN, Ringkasan Hasil Pelatihan opens it.
    menu = windows.find(QStringLiteral("frmutama"));
    child<QMenu>(menu, "laporan")->findChild<QAction*>(QStringLiteral("ringkasan"))->trigger();
    shootPreview(camera, QStringLiteral("ringkasan"));
    windows.closeAll();
    return 0;
}
