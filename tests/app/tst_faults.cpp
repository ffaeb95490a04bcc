// Faults found when the program and its admin tool were attacked as a hostile or unlucky user would:
// each one caused for real, through the program's own windows or the tool as the office runs it,
// then checked the same way. The program is still running with its windows and their typed input
// (or the tool ended by itself, with its message), every database in the data folder passes
// PRAGMA integrity_check, and nothing stored was changed or lost. A new fault is one more row.

#include "AdminProgram.h"
#include "AdminTool.h"
#include "Application.h"
#include "BackupFolder.h"
#include "BrowseWindow.h"
#include "ClerkInput.h"
#include "Connection.h"
#include "DailyBackup.h"
#include "DataFolderLock.h"
#include "DataSession.h"
#include "DataSource.h"
#include "DiklatWindow.h"
#include "EngineError.h"
#include "FullDisk.h"
#include "ImportMdb.h"
#include "LoopbackPort.h"
#include "MainMenu.h"
#include "Platform.h"
#include "RecordSource.h"
#include "ReportDocument.h"
#include "ReportJobs.h"
#include "ReportLayouts.h"
#include "Schema.h"
#include "ScriptedMessageService.h"
#include "ServerWaits.h"
#include "Settings.h"
#include "SqliteDatabase.h"
#include "SqliteFile.h"
#include "TestDataFolder.h"
#include "TestServer.h"
#include "TrainingDatabase.h"
#include "WindowRegistry.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QTest>
#include <QTextStream>
#include <QtEndian>
#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace {
using Rows = QList<QStringList>;

// These four lists are the records a Standard or server rig starts with, one inner list per row in
// the field order of its table. The cases depend on the keys, so "U2", "M2" and "10002" must stay:
// the edit dialogs look them up, and a second row is what a move to the next record lands on.
const QList<QVariantList> units{{"U1", "Keuangan"}, {"U2", "Umum"}};
const QList<QVariantList> materials{{"M1", "Akuntansi"}, {"M2", "K3"}};
// Eleven fields a row, and the cases count on their places: index 2 is the name and index 7 the
// telephone number. The rows given to expectAppended() have the same eleven fields, so a new field
// in Tdnp means changing those rows, this list and the SELECT of fillParticipants().
const QList<QVariantList> participants{
    {"10001", "P0001", "Ani", "Bandung", "1980-02-03", "2004-09-01", "Jl. Mawar 1", "022-1", "S1", "Keuangan",
     "Akuntansi"},
    {"10002", "P0002", "Budi", "Garut", "1981-05-06", "2004-09-02", "Jl. Kenanga 2", "022-2", "SMA", "Umum", "K3"},
};
// The two dates of a row are held in different forms, one with slashes and one as year-month-day;
// the cases that set Selesai_Pelatihan by SQL use the second form. The order matters too: when
// "10001" is deleted, the result of "10002" becomes the first row, which one of the frmeditspp
// cases relies on.
const QList<QVariantList> results{
    {"10001", "Ani", "Keuangan", "Akuntansi", "01/09/2004", "2004-10-01", true},
    {"10002", "Budi", "Umum", "K3", "02/09/2004", "2004-10-02", false},
};

// DIKLAT_TESTDATA is joined to the next literal by the compiler, so the build has to define it as
// a quoted string; a variable or a function call would not compile here.
QString jetSample(const QString& name) {
    return QStringLiteral(DIKLAT_TESTDATA "/jet/") + name;
}

// A file that is missing or unreadable gives the same empty array as an empty file. Two calls can
// therefore agree although nothing was read, so the cases that compare bytes with this also check
// that the file is there, or look for it among the files of the folder.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives "ok", or the problems, or the text of the DataError that stopped the opening. Returning
// the error as text lets a QCOMPARE against "ok" show the reason in its failure message, where an
// exception would end the test without it.
QString integrity(const QString& path) {
    try {
        const QStringList problems = SqliteDatabase(path, SqliteDatabase::Mode::ReadOnly).integrityProblems();
        return problems.isEmpty() ? QStringLiteral("ok") : problems.join(QLatin1Char('\n'));
    } catch (const DataError& error) {
        return error.text();
    }
}

// Every table of a database, row by row, as text.
QMap<QString, Rows> tablesOf(const QString& path) {
    // The rows come in rowid order, so two snapshots of an unchanged table are equal and a newly
    // inserted record normally stands last, which is what expectAppended() assumes. Only the
    // tables named by Schema::tables() are read: an extra table, view or trigger in the file does
    // not show here, and schemaOf() is there for that.
    QMap<QString, Rows> tables;
    SqliteDatabase db(path, SqliteDatabase::Mode::ReadOnly);
    for (const TableSchema* table : Schema::tables()) {
        // A table name cannot be a bound parameter in SQL, so it is put into the statement in
        // double quotes. ORDER BY rowid needs an ordinary table: on a view or on a table made
        // WITHOUT ROWID this statement does not give an order to rely on or does not run at all.
        SqliteStatement select(db, "SELECT * FROM \"" + std::string(table->name) + "\" ORDER BY rowid");
        Rows rows;
        while (select.step()) {
            QStringList row;
            // NULL becomes the text "<NULL>", so that a field that turned from NULL into an empty
            // text, or the other way round, counts as a change. The case of the result without a
            // completion date depends on this.
            for (int i = 0; i < select.columnCount(); ++i)
                row << (select.isNull(i) ? QStringLiteral("<NULL>") : select.qtext(i));
            rows << row;
        }
        tables.insert(QLatin1String(table->name), rows);
    }
    return tables;
}

// A new DIKLAT.mdb, as another program makes one, holding what `sql` puts in.
void makeDatabase(const QString& path, const char* sql) {
    // The create call gives the file its tables first, so `sql` may insert at once. The database
    // opened for it is a temporary that is gone at the end of the statement, so no connection of
    // this helper is left on the file when the tool or the program meets it.
    Connection::create(DataSource::sqliteFile(path));
    SqliteDatabase(path, SqliteDatabase::Mode::ReadWrite).exec(sql);
}

// An Access file damaged in one place, as a cut copy or a bad disk leaves one: a copy of the sample
// with `patch` applied, and grown to `size` bytes (sparse) when that is given.
QString damagedJet(const QString& folder, const QString& name, const std::function<void(QByteArray&)>& patch,
                   qint64 size = 0) {
    // The sample is changed in memory and written under a new name, so the sample itself stays as
    // it is for the other cases. `patch` may also lengthen the array, as the case with the full
    // usage map does, and what it leaves is written whole.
    QByteArray bytes = contents(jetSample(QStringLiteral("DIKLAT-jet4.mdb")));
    patch(bytes);
    QString path = QDir(folder).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    // Growing a file adds zero bytes, which take no room where the file system keeps holes. When
    // the size is refused the result is an empty path, and the caller decides what that means: the
    // 64 GB case is skipped, the case with 40,000 pages fails. `size` has to be larger than the
    // patched bytes, or the file would be cut.
    if (size > 0 && !file.resize(size))
        return {};
    return path;
}

// Where the sample's catalog (MSysObjects, table definition on page 2) keeps its usage map: the page
// and the offset of that row.
constexpr int pageSize = 4096;
// This is byte 2 * 4096 + 55 = 8247 of the file. The four bytes there are read by
// usageMapOffset(), and the case in which libmdb crashes overwrites the first of them directly.
constexpr int usageMapPointer = 2 * pageSize + 55;
int usageMapOffset(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    // The four bytes are little-endian with the row in the lowest byte and the page in the other
    // three: 0x00000501 means page 5, row 1. They start at an odd offset, so they are read through
    // qFromLittleEndian from a byte pointer and not by casting to a quint32 pointer.
    const quint32 pageRow = qFromLittleEndian<quint32>(p + usageMapPointer);
    const int page = int(pageRow >> 8);
    const int row = int(pageRow & 0xff);
    // A page has a table of two-byte row offsets from byte 14 on, and the mask keeps the lower 13
    // bits of an entry as the offset within the page. For page 5, row 1 the entry is at 5 * 4096 +
    // 14 + 2 = 20496; if it holds 0x4FF0, the offset is 0x0FF0 = 4080 and the result 20480 + 4080
    // = 24560.
    const int start = qFromLittleEndian<quint16>(p + qsizetype(page) * pageSize + 14 + qsizetype(2) * row) & 0x1fff;
    return page * pageSize + start;
}

// The program on a data folder, and the admin tool on the same folder.
class Rig {
public:
    // Standard and OnServer start with the sample records and the shipped layouts. OnFullDisk
    // starts as an empty folder on a small disk that run() fills after setUp. JetAtTarget has an
    // Access file under the name DIKLAT.mdb, so there is no SQLite database to compare and the
    // file's bytes are what counts.
    enum class Folder { Standard, OnFullDisk, JetAtTarget, OnServer };

    explicit Rig(Folder kind) : kind_(kind) {
        // The name is appended with "&", so the test server's address must already have a
        // parameter after a question mark. It holds the process id, for example
        // diklat_faults_4711, so two test programs on one server do not stop each other's
        // sessions. It goes into the settings before the program starts, because StoppedServer
        // finds the sessions by it.
        if (kind == Folder::OnServer) {
            data_ = std::make_unique<TestDataFolder>(true, DataSource::Engine::Postgresql);
            folder_ = data_->folder();
            // The program's own sessions on the shared test server are known by their name.
            data_->settings().setValue(Settings::Key::DataServer, data_->settings().text(Settings::Key::DataServer) +
                                                                      QStringLiteral("&application_name=") +
                                                                      sessionName());
        }
        if (kind == Folder::OnFullDisk) {
            disk_ = std::make_unique<FullDisk>(false);
            // The slash at the end is needed: the cases build their paths as folder() + name. This
            // branch returns without making data_, so on a full disk a case has only the admin
            // tool; data() and startProgram() need a rig of another kind.
            folder_ = disk_->folder() + QStringLiteral("/data/");
            QDir().mkpath(folder_);
            return;
        }
        // The server rig has its folder already, so only Standard and JetAtTarget get one here.
        // For JetAtTarget the flag is false, and the copy below needs the name DIKLAT.mdb to be
        // free, because QFile::copy does not overwrite a file.
        if (!data_)
            data_ = std::make_unique<TestDataFolder>(kind == Folder::Standard);
        folder_ = data_->folder();
        if (kind == Folder::JetAtTarget) {
            QVERIFY(QFile::copy(jetSample(QStringLiteral("DIKLAT-jet4.mdb")), database()));
            // QFile::copy gives the copy the permissions of its source. Without this line a sample
            // checked out read-only would leave a DIKLAT.mdb that cannot be written, and a case
            // would meet a different fault from the one it is about.
            QFile::setPermissions(database(), QFile::ReadOwner | QFile::WriteOwner);
            return;
        }
        // The layouts are put in place before setUp runs, because editLayout() changes a line of a
        // layout already in the folder. The records follow through data_, which writes to the
        // SQLite file or to the server, whichever the rig was made for.
        ReportLayouts::install(folder_);
        data_->insert(QStringLiteral("Tunit"), units);
        data_->insert(QStringLiteral("Tmateri"), materials);
        data_->insert(QStringLiteral("Tdnp"), participants);
        data_->insert(QStringLiteral("Tspp"), results);
    }
    ~Rig() {
        // The windows are closed while the session and the message service still exist, since
        // closing may write a pending change or show a message. A rig that ran only the admin tool
        // has no registry, hence the test.
        if (windows_)
            windows_->closeAll();
        // A report preview is a window of its own, outside the registry, holding this rig's message
        // service: it goes with the rig.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            // Only top-level widgets that delete themselves on closing are meant here. Closing one
            // merely posts its deletion, so the next step has to carry the deletions out.
            if (window->testAttribute(Qt::WA_DeleteOnClose))
                window->close();
        }
        // No event loop runs between here and the end of the members, so the posted deletions are
        // carried out by hand. Without this a preview would be deleted during a later case, after
        // the message service it points to is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    QString folder() const { return folder_; }
    // The application name of the program's sessions on the server.
    static QString sessionName() { return QStringLiteral("diklat_faults_%1").arg(QCoreApplication::applicationPid()); }
    // From here on the program's server is one that takes connections and never answers.
    void useSilentServer() {
        // The listener belongs to the rig and stays open until the rig ends. This has to run
        // before startProgram(), whose session is made from these settings; the case calls it from
        // setUp for that reason.
        silent_ = std::make_unique<LoopbackPort>();
        QVERIFY(silent_->port() > 0);
        data_->settings().setValue(Settings::Key::DataServer,
                                   QStringLiteral("postgresql://diklat@127.0.0.1:%1/diklat").arg(silent_->port()));
    }
    // How many records of `table` on the server have `nip` as their first field.
    int serverCount(const QString& table, const QString& nip) {
        // The rows are counted here and not looked up, so a record stored twice gives 2. The cases
        // that press SIMPAN again after Batal compare with 1, which covers both the lost record
        // and the doubled one.
        int count = 0;
        for (const QStringList& row : data_->rows(table))
            count += row.value(0) == nip ? 1 : 0;
        return count;
    }
    QString database() const { return folder_ + QLatin1String(Schema::databaseFileName); }
    QString layout(const QString& name) const { return folder_ + name; }
    TestDataFolder& data() { return *data_; }
    FullDisk* disk() { return disk_.get(); }
    // True once startProgram() got as far as making the application; run() asks for a visible main
    // window only then.
    bool usesProgram() const { return app_ != nullptr; }

    // What is stored now is what must still be stored at the end.
    void keepWhatIsStored() {
        // The old snapshot is dropped first, so a call that finds no SQLite database leaves kept_
        // empty and not filled with earlier records. run() calls this before `cause`, and a cause
        // calls it again after a change that is meant to last. With kept_ empty, run() compares no
        // records and may fall back on the bytes.
        kept_ = std::nullopt;
        try {
            // A missing file and an Access file both leave kept_ empty without an error. A link
            // that leads nowhere counts as missing too, since QFileInfo::exists follows links. If
            // reading the tables throws, the assignment has not happened and kept_ is still empty.
            if (QFileInfo::exists(database()) &&
                TrainingDatabase::detectFormat(database()) == TrainingDatabase::FileFormat::Sqlite)
                kept_ = tablesOf(database());
        } catch (const DataError&) {
            // A database damaged on purpose: its bytes are what must stay.
        }
        // The bytes are taken whatever the format: for an Access file and for a database damaged
        // on purpose they are the only record of what was there. A missing file gives an empty
        // array.
        keptBytes_ = contents(database());
    }
    // A change the fault's own steps make on purpose, which the end state must hold too.
    void expectAppended(const QString& table, const QStringList& row) { (*kept_)[table] << row; }
    const std::optional<QMap<QString, Rows>>& kept() const { return kept_; }
    const QByteArray& keptBytes() const { return keptBytes_; }

    // The program, as the clerk starts it.
    void startProgram() {
        // The session is made from the settings as they are now, so a case that needs another
        // server address or data folder must set it earlier. Application gets the session, the
        // messages and the registry by reference, and all three must exist first and outlive it.
        session_ = std::make_unique<DataSession>(data_->settings());
        messages_ = std::make_unique<ScriptedMessageService>();
        windows_ = std::make_unique<WindowRegistry>();
        app_ = std::make_unique<Application>(WindowContext{data_->settings(), *session_, *messages_, *windows_});
        app_->start();
    }
    void choose(const QString& item) {
        // trigger() runs the handler before it returns, so the window is there, or the message has
        // been given, when choose() comes back. While the program waits for its server, this call
        // can last until the wait ends. The main window is used without a test, so startProgram()
        // must have come first.
        qobject_cast<MainMenu*>(window(QStringLiteral("frmutama")))->item(item)->trigger();
    }
    // Gives a null pointer before the program is started. After a window was closed the cases
    // accept both a null pointer and a window that is hidden, as either counts as closed.
    DiklatWindow* window(const QString& name) const { return windows_ ? windows_->find(name) : nullptr; }
    void click(const QString& windowName, const QString& button) {
        ClerkInput::click(window(windowName), windowName, button);
    }
    QWidget* box(const QString& windowName, const QString& name) const {
        // The box is found by its object name at any depth inside the window. A null pointer comes
        // back for an unknown window or an unknown name, and type() turns that into a failure that
        // names both.
        DiklatWindow* shown = window(windowName);
        return shown ? shown->findChild<QWidget*>(name) : nullptr;
    }
    // Types as the clerk does, key by key (each piece one key), into a box of an active window.
    void type(const QString& windowName, const QString& name, const QStringList& keys, bool enter = false) {
        DiklatWindow* shown = window(windowName);
        QVERIFY2(shown, qPrintable(windowName));
        QVERIFY(ClerkInput::activate(shown));
        QWidget* target = box(windowName, name);
        QVERIFY2(target, qPrintable(windowName + QLatin1Char('.') + name));
        // The keys go to the widget that focusToTypeOver() returns, which need not be the box
        // itself. The window is made active beforehand, so that focus moves as it does for a clerk
        // and what was typed is handled when the focus leaves the box.
        QWidget* receiver = ClerkInput::focusToTypeOver(target);
        // A key is sent with its text, and that text may be longer than one QChar. An emoji is two
        // UTF-16 units and has to arrive as one key; sending one character at a time would deliver
        // two halves.
        for (const QString& key : keys)
            QTest::sendKeyEvent(QTest::Click, receiver, Qt::Key_unknown, key, Qt::NoModifier);
        // Return is what starts the lookup in the edit dialogs: the cases type a NIP or a code
        // with `enter` set and expect the other boxes to be filled afterwards.
        if (enter)
            QTest::keyClick(receiver, Qt::Key_Return);
    }
    void type(const QString& windowName, const QString& name, const QString& text, bool enter = false) {
        // Splitting at the empty string gives one piece per QChar with an empty one at either end,
        // and SkipEmptyParts drops those two: "U2" becomes "U" and "2". A character outside the
        // basic plane would be cut into its halves, so the emoji case passes its own list of keys.
        type(windowName, name, text.split(QString(), Qt::SkipEmptyParts), enter);
    }
    QString text(const QString& windowName, const QString& name) const {
        return ClerkInput::text(window(windowName), name);
    }
    // Typed input the program must still hold at the end, in a window that must still be open.
    void typeUnsaved(const QString& windowName, const QString& name, const QString& text) {
        // The text is remembered for run(), which compares the box with it after the fault. It is
        // for input the fault must not cost the clerk; a box that the program rightly empties or
        // reloads is filled with type() instead.
        type(windowName, name, text);
        unsaved_.append({windowName, name, text});
    }
    // The answer has to be set before the click that raises the question, because the click does
    // not return until the question has been answered.
    void answerNext(MessageAnswer answer) { messages_->answerNext(answer); }
    QStringList messages() const { return messages_ ? messages_->texts() : QStringList(); }

    // The admin tool, run as its own process.
    AdminProgram::Run tool(const QStringList& args, bool onFullDisk = false, int timeoutMs = 120000) {
        // The program runs on the rig's own folder, and its result goes through record(), so run()
        // sees it. A run on the full disk gets the disk passed along. The time limit keeps a tool
        // that hangs from holding up the whole test: run() then fails on `finished`.
        const AdminProgram program(folder_);
        return record(program.run(args, onFullDisk ? disk_.get() : nullptr, timeoutMs));
    }
    AdminProgram::Run record(const AdminProgram::Run& run) {
        // The order counts, because run() judges only the last entry by its exit code. A case that
        // starts several processes itself records last the one that Fault::exitCode describes.
        toolRuns_ << run;
        return run;
    }
    const QList<AdminProgram::Run>& toolRuns() const { return toolRuns_; }
    // A failure an admin command in this process reported.
    void told(const QString& text) { said_ << text; }
    QStringList said() const { return said_; }
    // This machine cannot cause the fault; the case is skipped with the reason.
    void cannot(const QString& why) { cannot_ = why; }
    // Not empty once a case has found that the machine cannot cause its fault. The case then has
    // to return by itself; run() looks at the reason right afterwards and skips the remaining
    // checks.
    const QString& cannotReason() const { return cannot_; }

    struct Unsaved {
        QString window;
        QString box;
        QString text;
    };
    const QList<Unsaved>& unsaved() const { return unsaved_; }

private:
    // The members are destroyed from the last to the first, so app_ goes before the registry, the
    // messages and the session it refers to, and the data folder and the disk go last. A new
    // member that uses one of these belongs below it.
    Folder kind_;
    std::unique_ptr<FullDisk> disk_;
    std::unique_ptr<TestDataFolder> data_;
    QString folder_;
    std::unique_ptr<DataSession> session_;
    std::unique_ptr<ScriptedMessageService> messages_;
    std::unique_ptr<WindowRegistry> windows_;
    std::unique_ptr<Application> app_;
    std::optional<QMap<QString, Rows>> kept_;
    QByteArray keptBytes_;
    QList<AdminProgram::Run> toolRuns_;
    QStringList said_;
    QString cannot_;
    QList<Unsaved> unsaved_;
    std::unique_ptr<LoopbackPort> silent_;
};

// Every server process of the program's own sessions, stopped (SIGSTOP) as a hung server is, until
// resume() or the end of this.
class StoppedServer {
public:
    // Those whose last statement is like `query` (a LIKE pattern), or all of them.
    explicit StoppedServer(const QString& query = QStringLiteral("%")) {
        // The signal goes to process ids, so this works only where the server runs on the same
        // machine under a user this test may signal. The name in the query leaves the sessions of
        // others alone. A session whose last statement was a FETCH is taken unless it is plainly
        // idle; one inside an open transaction has the state "idle in transaction" and counts.
        ServerSession server(TestServer::uri());
        for (const QStringList& row : server.query(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE "
                                                                  "application_name = $1 AND query LIKE $2 AND "
                                                                  "(query NOT LIKE 'FETCH%' OR state <> 'idle')"),
                                                   {Rig::sessionName(), query})) {
            // Only a process that really got the signal is remembered, so any() is false when the
            // server's processes may not be signalled. The cases test any() first, because with
            // nothing stopped they would pass or fail for the wrong reason.
            if (::kill(pid_t(row[0].toInt()), SIGSTOP) == 0)
                stopped_ << pid_t(row[0].toInt());
        }
    }
    ~StoppedServer() { resume(); }
    StoppedServer(const StoppedServer&) = delete;
    StoppedServer& operator=(const StoppedServer&) = delete;
    bool any() const { return !stopped_.isEmpty(); }
    // Lets them go on, and waits until at least one of them has ended: the one whose client gave it up.
    void resumeUntilOneEnds() {
        // resume() empties the list, so the process ids are copied first. With two stopped
        // processes the wait goes on until the server lists only one of them; at 60 seconds it
        // counts as a failure.
        const QList<pid_t> were = stopped_;
        resume();
        ServerSession server(TestServer::uri());
        // Asks the server about one process id at a time and adds up the rows: a session that has
        // ended is no longer in pg_stat_activity and adds 0.
        const auto living = [&server, &were] {
            int count = 0;
            for (const pid_t pid : were)
                count +=
                    server.query(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE pid = $1"), {int(pid)}).size();
            return count;
        };
        QTRY_VERIFY_WITH_TIMEOUT(living() < were.size(), 60000);
    }
    void resume() {
        // The list is emptied before the signals go out, so a second call, such as the one in the
        // destructor, finds nothing to do. It would otherwise signal process ids that may have
        // ended and been given to other processes.
        for (const pid_t pid : std::exchange(stopped_, {}))
            ::kill(pid, SIGCONT);
    }

private:
    QList<pid_t> stopped_;
};

// Steps the clerk takes while the program waits for its server: `before` in the first second, before
// "Mohon tunggu" shows; then Batal, noting how long the clerk had waited by then.
[[nodiscard]] std::unique_ptr<QTimer> pressBatalWhenAsked(qint64& shownAfterMs,
                                                          const std::function<void()>& before = {}) {
    // The clock and the flag are shared pointers because the callback runs after this function has
    // returned. `shownAfterMs` is held by reference, so the caller's variable must live as long as
    // the timer; the cases declare it one line earlier. The timer must be kept in a variable as
    // well, since dropping it would end the watching.
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    auto first = std::make_shared<bool>(true);
    return ServerWaits::meanwhile([waited, first, before, &shownAfterMs] {
        // The first call carries out `before` and does not look for the dialog. The flag is
        // cleared ahead of `before`, because those steps handle events and this callback could be
        // entered again during them, which would run the steps twice.
        if (*first) {
            *first = false;
            if (before)
                before();
            return false;
        }
        QProgressDialog* dialog = ServerWaits::dialog();
        if (!dialog)
            return false;
        // The time is noted before Batal is pressed, as pressing it ends the wait. The callers
        // start with -1, so a dialog that never appeared fails their test for at least 900 ms just
        // as one that came too early does.
        shownAfterMs = waited->elapsed();
        ServerWaits::pressBatal(dialog);
        return true;
    });
}

// One fault: the data folder it needs, how it is caused, what the clerk or the administrator is told
// (a part of it), and what the tool's runs end with. `cause` runs from keepWhatIsStored() on;
// `afterwards` checks what belongs to this fault alone.
struct Fault {
    // The rows are written with designated initializers, which must follow the order of these
    // fields, so moving a field breaks the rows that name it. A row leaves out what it does not
    // need: an empty `told` asks for no message, and `exitCode` counts only when the tool ran. Its
    // default of 1 suits a refusal.
    Rig::Folder folder = Rig::Folder::Standard;
    std::function<void(Rig&)> setUp = {};
    std::function<void(Rig&)> cause = {};
    QString told = {};
    int exitCode = 1; // of the last tool run
    std::function<void(Rig&)> afterwards = {};
    bool damagedOnPurpose = false; // DIKLAT.mdb is damaged by setUp: its bytes must stay, not its records
};

std::vector<Fault>& faults() {
    // The list grows while the rows are added and may move its elements then, so a row is known by
    // its index and not by an address. run() can hold a reference, because nothing is added any
    // more by the time the first row runs.
    static std::vector<Fault> table;
    return table;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    // The file is emptied before the new bytes go in, so an empty array gives an empty file, as
    // the case of the empty layout needs. The file object closes it on return, before any other
    // program opens it.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Replaces one line of a layout in the data folder, as an office edits its copy.
void editLayout(Rig& rig, const QString& name, const QString& line, const QString& by) {
    QString text = QString::fromUtf8(contents(rig.layout(name)));
    // Without this test a change in the shipped layout would let the case run on an unedited file,
    // and it would then check nothing. replace() changes every place where `line` occurs, so the
    // text given must be one that stands in the layout once.
    QVERIFY2(text.contains(line), qPrintable(line));
    writeFile(rig.layout(name), text.replace(line, by).toUtf8());
}

// The program's own edit dialog: a lookup, OK, Yes, then OK again on the boxes Yes emptied.
std::function<void(Rig&)> secondOk(const QString& item, const QString& browse, const QString& dialog,
                                   const QString& keyBox, const QString& key, const QString& nameBox) {
    // The arguments are captured as copies, since the step runs long after this call has returned.
    // The answer Yes to the question after the first OK makes the dialog empty its boxes for
    // another record. The second OK then has no record looked up and must refuse: writing would
    // put empty boxes over the record changed before.
    return [=](Rig& rig) {
        rig.startProgram();
        rig.choose(item);
        rig.click(browse, QStringLiteral("cmdedit"));
        rig.type(dialog, keyBox, key, true);
        rig.type(dialog, nameBox, QStringLiteral("Diubah"));
        rig.answerNext(MessageAnswer::Yes);
        rig.click(dialog, QStringLiteral("cmdok"));
        // That change was the clerk's; from here on nothing may change.
        rig.keepWhatIsStored();
        rig.click(dialog, QStringLiteral("cmdok"));
    };
}

// frmdnp's first participant, a name typed into its box and not yet written, while another program
// runs `sql` on the same file; what that leaves is what must stay.
void typeWhileAnotherProgramWrites(Rig& rig, const QString& sql) {
    // The order makes the conflict. The name is typed first, so the window still has the
    // participant as it was read; then the other program writes; then the snapshot is taken. At
    // the end the table must show the other program's change and not "Diketik", unless the case
    // itself says otherwise.
    rig.startProgram();
    rig.choose("dnp");
    rig.type("frmdnp", "txtnama", "Diketik");
    rig.data().exec(sql);
    rig.keepWhatIsStored();
}

// CETAK in a print window of the program, while another dialog holds typed input.
std::function<void(Rig&)> printing(const QString& item, const QString& window) {
    // The dialog with the typed name is opened before the print window and stays open beside it.
    // run() looks at that name afterwards, so a bad layout that took the program or its other
    // windows down would show there as well as in the message.
    return [=](Rig& rig) {
        rig.startProgram();
        rig.choose(QStringLiteral("spp"));
        rig.click(QStringLiteral("frmgaya"), QStringLiteral("cmdtambah"));
        rig.typeUnsaved(QStringLiteral("frmaddspp"), QStringLiteral("txtnama"), QStringLiteral("Belum disimpan"));
        rig.choose(item);
        rig.click(window, QStringLiteral("cmdcetak"));
    };
}

// Kills an import while it is writing its new file, and leaves what the killed process left.
// SQLite makes the journal when a transaction first writes and removes it at the commit, so seeing
// one means records are under way. The runs here are not recorded, so run() does not judge a
// killed process.
void killMidway(Rig& rig, const QString& source) {
    const AdminProgram program(rig.folder());
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::unique_ptr<QProcess> import = program.start({QStringLiteral("import-mdb"), source});
        QElapsedTimer waited;
        waited.start();
        bool seen = false;
        // Three things end the wait: the journal appears, the process ends by itself, or 30
        // seconds pass. The folder is looked at about every millisecond, because on a quick
        // machine the journal does not last long.
        while (!seen && import->state() == QProcess::Running && waited.elapsed() < 30000) {
            // The new file's journal: the records are being written into it.
            seen = !QDir(rig.folder()).entryList({QStringLiteral("DIKLAT.mdb.baru-*-journal")}).isEmpty();
            if (!seen)
                QTest::qSleep(1);
        }
        import->kill();
        import->waitForFinished();
        if (seen)
            return;
        // It finished before it could be killed: start again on the Jet file it moved aside.
        QDir(rig.folder()).remove(QLatin1String(Schema::databaseFileName));
        for (const QString& backup : QDir(rig.folder()).entryList({QStringLiteral("DIKLAT-jet-*")}))
            QDir(rig.folder()).rename(backup, QLatin1String(Schema::databaseFileName));
    }
    rig.cannot(QStringLiteral("the import always finished before it could be killed"));
}

// A folder that refuses new files for real. An ordinary user loses the right to write in it; root
// may write anywhere, so this thread's file accesses are made as the user nobody meanwhile (the
// folders above made passable, the database writable for that user).
class ReadOnlyFolder {
public:
    // The slash at the end is taken off so that absolutePath() gives the folder above; with the
    // slash it would give the folder itself, and both the walk upwards and the second place for
    // the database would be wrong.
    explicit ReadOnlyFolder(const QString& folder) : folder_(QDir::cleanPath(folder)) {
        QVERIFY(QFile::setPermissions(folder_, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                                   QFile::ReadOther | QFile::ExeOther));
        // For an ordinary user the folder's own permissions are enough and nothing else is
        // changed. asNobody_ then stays false, and the destructor only gives the right to write
        // back.
        if (::geteuid() != 0)
            return;
        // The walk goes from the parent folder up to, but not including, the temporary folder. For
        // /tmp/x/data/backup it opens /tmp/x/data and /tmp/x, and at /tmp the test fails and the
        // loop ends. A temporary folder made by Qt can be entered by its owner only, so the user
        // nobody could not reach the data otherwise.
        for (QString dir = QFileInfo(folder_).absolutePath(); dir.startsWith(QDir::tempPath() + QLatin1Char('/'));
             dir = QFileInfo(dir).absolutePath())
            QFile::setPermissions(dir, QFile::permissions(dir) | QFile::ReadOther | QFile::ExeOther);
        // The database in the folder, or in the one above it for a folder inside the data folder.
        for (const QString& file : {folder_ + QStringLiteral("/DIKLAT.mdb"),
                                    QFileInfo(folder_).absolutePath() + QStringLiteral("/DIKLAT.mdb")})
            QFile::setPermissions(file, QFile::permissions(file) | QFile::ReadOther | QFile::WriteOther);
        // Its group too: root's group would otherwise be judged by the folders' group rights.
        ::setfsgid(nobody);
        ::setfsuid(nobody);
        // The rights are changed for this thread alone. A thread started from it afterwards takes
        // them over, while one that was already running keeps root's, so a case makes this object
        // before it starts the program.
        asNobody_ = true;
    }
    ~ReadOnlyFolder() {
        // Root's rights come back first, because the user nobody does not own the folder and could
        // not change its permissions. The group goes back together with the user, and only when
        // they were changed.
        if (asNobody_) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
        // This runs when the cause ends, so the checks in run() and the removal of the folder find
        // it writable again. The reading rights given to others are left as they are.
        QFile::setPermissions(folder_, QFile::permissions(folder_) | QFile::WriteOwner);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
    static constexpr int nobody = 65534;
    QString folder_;
    bool asNobody_ = false;
};

// diklat-admin run in this process (for a cause that needs this thread's file rights); what it
// wrote to standard error counts as told.
int adminHere(Rig& rig, const QStringList& args) {
    // The input is empty, so a command that asks for something reads the end of the input at once
    // and does not wait. The streams write into the strings declared before them, which therefore
    // outlive them.
    QString out;
    QString err;
    QString input;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    QTextStream inStream(&input);
    AdminIo io{outStream, errStream, inStream};
    const int code = runAdmin(args, rig.data().settings(), io);
    outStream.flush();
    errStream.flush();
    // Standard output counts as told together with standard error. The exit code is returned and
    // not recorded, so the caller compares it itself; run() knows only the codes of tools run as
    // processes of their own.
    rig.told(out + err);
    return code;
}

// A copy of the data folder's database outside it, for restore.
QString copyOutside(Rig& rig, const QString& name) {
    // The copy goes into the folder above the data folder, where run() does not look at *.mdb
    // files; a case may damage it without failing the integrity check. The path is returned
    // cleaned, so "/tmp/x/../a.mdb" becomes "/tmp/a.mdb", since some cases look for exactly this
    // path in a message.
    const QString path = QDir(rig.folder()).absoluteFilePath(QStringLiteral("../") + name);
    QFile::remove(path);
    SqliteBackup::copy(rig.database(), path);
    return QDir::cleanPath(path);
}

QStringList backupFiles(Rig& rig) {
    // Hidden files are listed as well, so a part of a copy left under a hidden name is found. A
    // backup folder that does not exist gives an empty list.
    return QDir(rig.folder() + QStringLiteral("backup")).entryList(QDir::Files | QDir::Hidden);
}

// Every core busy with other work for as long as it lives, as on an office PC that scans for viruses.
class CpuLoad {
public:
    CpuLoad() {
        // hardware_concurrency() may return 0 when the number is not known, hence at least two
        // threads.
        for (unsigned i = 0; i < std::max(2U, std::thread::hardware_concurrency()); ++i) {
            threads_.emplace_back([this] {
                // The variable is volatile so that the compiler cannot drop the loop, which has no
                // result that anyone reads. The flag is atomic because another thread sets it.
                volatile unsigned long spin = 0;
                while (!stop_)
                    spin = spin + 1;
            });
        }
    }
    ~CpuLoad() {
        // The flag is set before the threads are joined, or the join would wait forever. The join
        // itself is needed too: destroying a std::thread that is still joinable ends the whole
        // program.
        stop_ = true;
        for (std::thread& thread : threads_)
            thread.join();
    }
    CpuLoad(const CpuLoad&) = delete;
    CpuLoad& operator=(const CpuLoad&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// Many participants with long addresses, so a copy, a backup or an export takes long enough to be
// killed in the middle.
void fillParticipants(Rig& rig, int count) {
    // The recursion gives the numbers 1 to `count`, and the addresses are the number padded to 300
    // digits, so 100,000 records carry 30 MB in that field alone. With the two sample participants
    // the table then holds count + 2 records, which is where "100002 data" in the export case
    // comes from. The SQL is SQLite's, so this does not suit a server rig.
    rig.data().exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                   "INSERT INTO Tdnp SELECT 'N' || i, '', 'Nama', '', NULL, NULL, printf('%0300d', i), "
                                   "'', '', '', '' FROM n")
                        .arg(count));
}

// diklat-admin started with `args` and killed (SIGKILL) as soon as the files matching `pattern` in
// `folder` hold `bytes` (or are there at all); true when it was killed midway.
bool killWhenSeen(Rig& rig, const QStringList& args, const QString& folder, const QString& pattern, qint64 bytes = 0) {
    // Starts the tool up to ten times until it could be killed with its work half done. When this
    // returns false the reason has been set with cannot(), and the caller only has to return. The
    // runs are not recorded, because a killed tool would fail the checks in run().
    const AdminProgram program(rig.folder());
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::unique_ptr<QProcess> run = program.start(args);
        bool seen = false;
        while (!seen && run->state() == QProcess::Running) {
            const QFileInfoList files =
                QDir(folder).entryInfoList({pattern}, QDir::Files | QDir::Hidden | QDir::System);
            qint64 size = 0;
            for (const QFileInfo& file : files)
                size += file.size();
            // With `bytes` at 0 the mere presence of a file is enough. Otherwise the sizes of all
            // matching files are added up, so a partial file and its journal count together.
            seen = !files.isEmpty() && size >= bytes;
        }
        run->kill();
        run->waitForFinished();
        // The tool may end by itself between the last look and the kill. Only an exit by the
        // signal shows that it was still at work, so both conditions are needed.
        if (seen && run->exitStatus() == QProcess::CrashExit)
            return true;
        // It finished first: what it made goes, and it is tried again.
        for (const QString& name : QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System))
            QFile::remove(QDir(folder).filePath(name));
    }
    rig.cannot(QStringLiteral("diklat-admin %1 always finished before it could be killed").arg(args.first()));
    return false;
}

// What a database holds besides its records: every entry of its schema and its journal mode.
QStringList schemaOf(const QString& path) {
    // The indexes SQLite makes by itself have no SQL text, and joining NULL to a text gives NULL,
    // so coalesce keeps their names in the list. The entries are sorted, which makes the order in
    // which they were created irrelevant; the journal mode is added after the sorting and stays
    // last.
    QStringList schema = TestDataFolder::column(
        path, "SELECT type || ' ' || name || ' ' || tbl_name || ': ' || coalesce(sql, '') FROM sqlite_master");
    schema.sort();
    return schema + TestDataFolder::column(path, "PRAGMA journal_mode");
}

// The schema `diklat-admin init` gives a new DIKLAT.mdb.
QStringList initSchema() {
    // The comparison is with a file made now and not with a list written down here, so a change of
    // the schema needs no change in these cases. The list is read before the temporary folder and
    // the file in it are removed.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("DIKLAT.mdb"));
    Connection::create(DataSource::sqliteFile(path));
    return schemaOf(path);
}

// A copy of the data folder's database outside it, changed by `sql` as another program would.
QString hostileCopy(Rig& rig, const QString& name, const QString& sql) {
    // The SQL may hold several statements, and it runs on the copy only. What it does to the
    // records matters as well, since run() compares the restored records with those of the data
    // folder before the restore.
    QString copy = copyOutside(rig, name);
    SqliteDatabase(copy, SqliteDatabase::Mode::ReadWrite).exec(sql.toUtf8().constData());
    return copy;
}

void makeFifo(const QString& path) {
    // Opening a FIFO waits until another process opens its other end, and none does here. A
    // command that opened it without looking at what it is would hang, and its run would end only
    // at the time limit.
    QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
}

QStringList filesLike(const QString& folder, const QString& pattern) {
    // Qt lists FIFOs, device nodes and broken links only with QDir::System, and names that begin
    // with a dot only with QDir::Hidden. Several left-overs the cases look for are of these kinds
    // and would be missed without the filters.
    return QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}
} // namespace

// Qt Test pairs the two slots by their names: the one ending in _data runs once and fills the
// table, then the other runs once for each row. The rows carry only an index into faults(), and
// run() makes a rig of its own for each, so no case sees the folder or the windows of another.
class TestFaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void endsCleanlyKeepingEverything_data();
    void endsCleanlyKeepingEverything();

private:
    static void run(const Fault& fault);
};

// The analyzer loses track of the std::function objects the rows are moved into; they live in faults().
// NOLINTBEGIN(clang-analyzer-cplusplus.NewDeleteLeaks)
void TestFaults::endsCleanlyKeepingEverything_data() {
    QTest::addColumn<int>("fault"); // its place in faults()
    // The rows live as long as the program, so a row's data is just its place.
    auto add = [](const char* name, Fault fault) {
        // The fault is stored first and its index is then size - 1, so the first row gets 0. The
        // two lines have to stay in this order.
        faults().push_back(std::move(fault));
        QTest::newRow(name) << int(faults().size() - 1);
    };
    // The formula is correct apart from its depth, so the only thing to refuse is the nesting. The
    // row that passes it to the tool expects position 101, which is the 101st opening bracket when
    // counting from 1: a hundred levels are still accepted. The text is captured as a copy by the
    // rows that use it.
    const QString deep = QString(20000, QLatin1Char('(')) + "True" + QString(20000, QLatin1Char(')'));

    // Report files and formulas.
    add("crbukti.rpt selecting through 20,000 nested parentheses, CETAK BDP",
        Fault{.setUp =
                  [deep](Rig& rig) { editLayout(rig, "crbukti.rpt", "selection \"\"", "selection \"" + deep + "\""); },
              .cause = printing("bdp", "frmcetbdp"),
              .told = "bersarang terlalu dalam"});
    add("diklat-admin report --formula with 20,000 nested parentheses",
        Fault{.cause =
                  [deep](Rig& rig) {
                      rig.tool({"report", "crbukti", "--formula", deep, "--pdf", rig.folder() + "x.pdf"});
                  },
              .told = "posisi 101: rumus bersarang terlalu dalam"});
    add("crbukti.rpt selecting through an and chain of 100,000 terms",
        Fault{.setUp =
                  [](Rig& rig) {
                      // A quotation mark inside the quoted selection is written twice, so a term
                      // reads {Tdnp.NIP} <> "x" once the layout is parsed. No sample participant
                      // has that NIP, so both are chosen and the report tells "2 data". A long
                      // chain is no deep nesting and must be worked out, not refused.
                      editLayout(rig, "crbukti.rpt", "selection \"\"",
                                 "selection \"" + QStringList(100000, "{Tdnp.NIP} <> \"\"x\"\"").join(" and ") + "\"");
                  },
              .cause =
                  [](Rig& rig) {
                      rig.tool({"report", "crbukti", "--pdf", rig.folder() + "x.pdf"});
                  },
              .told = "2 data, 1 halaman",
              .exitCode = 0});
    add("spp.rpt with a band height of nan, CETAK SPP",
        Fault{.setUp = [](Rig& rig) { editLayout(rig, "spp.rpt", "band detail 6", "band detail nan"); },
              .cause = printing("cetak", "frmcetak"),
              .told = "spp.rpt, baris 33: tinggi band harus berupa angka"});
    // The height is a positive, finite number, so only a least height stops it. Without one a page
    // would have room for billions of records, and the layout would hardly ever reach its end.
    add("spp.rpt with a detail band of 1e-9 mm, CETAK SPP",
        Fault{.setUp = [](Rig& rig) { editLayout(rig, "spp.rpt", "band detail 6", "band detail 1e-9"); },
              .cause = printing("cetak", "frmcetak"),
              .told = "spp.rpt, baris 33: band detail harus setinggi 1 mm"});
    add("the proof of 100,001 participants, one page each",
        Fault{.setUp =
                  [](Rig& rig) {
                      // The recursion adds 99,999 participants to the two samples, which makes
                      // 100,001: one more than the largest number of pages allowed. A smaller
                      // number here would give a finished report and no message.
                      rig.data().exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 99999) "
                                      "INSERT INTO Tdnp (NIP, Nama_Peserta) SELECT 'N' || i, 'Nama' "
                                      "FROM n");
                  },
              .cause =
                  [](Rig& rig) {
                      rig.tool({"report", "buktipeserta", "--pdf", rig.folder() + "x.pdf"});
                  },
              .told = "lebih dari 100.000 halaman (100.001 data terpilih)"});

    // The edit dialogs.
    add("frmeditspp: OK again on the emptied boxes",
        Fault{.cause = secondOk("spp", "frmgaya", "frmeditspp", "txtnip", "10002", "txtnama"),
              .told = "Cari dulu data yang akan diubah"});
    add("frmedit: OK again on the emptied boxes",
        Fault{.cause = secondOk("materi", "frmmateri", "frmedit", "txtkode", "M2", "txtunit"),
              .told = "Tidak ada data yang dipilih"});
    add("frmeditunit: OK again on the emptied boxes",
        Fault{.cause = secondOk("unit", "frmunit", "frmeditunit", "txtkode", "U2", "txtunit"),
              .told = "Tidak ada data yang dipilih"});
    add("frmeditspp: a result without a completion date after one with",
        Fault{
            .setUp = [](Rig& rig) { rig.data().exec("UPDATE Tspp SET Selesai_Pelatihan = NULL WHERE NIP = '10002'"); },
            .cause =
                [](Rig& rig) {
                    // The lookups have to come in this order. The first result leaves its date in
                    // the dialog, and the second has none; if the date box kept the first one's,
                    // OK would store 2004-10-01 for "10002". The last check compares with the
                    // snapshot, where that field is "<NULL>".
                    rig.startProgram();
                    rig.choose("spp");
                    rig.click("frmgaya", "cmdedit");
                    rig.type("frmeditspp", "txtnip", "10001", true);
                    rig.type("frmeditspp", "txtnip", "10002", true);
                    // No means that there is no further record to edit, so the dialog does not
                    // start over with empty boxes.
                    rig.answerNext(MessageAnswer::No);
                    rig.click("frmeditspp", "cmdok");
                },
            .told = "Masih ada data baru?"});

    // Records another program changes or deletes while a window shows them.
    add("frmdnp: a name typed while another program changes the participant, then moves and TUTUP",
        Fault{.cause =
                  [](Rig& rig) {
                      // The other program changes the address while the clerk typed a name. The
                      // two touch different fields, and the write is refused all the same. The end
                      // state must hold the new address and the old name.
                      typeWhileAnotherProgramWrites(rig, "UPDATE Tdnp SET Alamat = 'Jl. Lain' WHERE NIP = '10001'");
                      // Moving to the next record first tries to write the typed name. As that is
                      // refused, the move does not happen either, and the window is still on
                      // "10001". The second click has nothing left to write and goes on to
                      // "10002".
                      rig.click("frmdnp", "Command2");
                      // Told once; the window shows what is stored and goes on.
                      QCOMPARE(rig.messages().size(), 1);
                      QCOMPARE(rig.text("frmdnp", "txtnip"), QStringLiteral("10001"));
                      QCOMPARE(rig.text("frmdnp", "txtalamat"), QStringLiteral("Jl. Lain"));
                      rig.click("frmdnp", "Command2");
                      QCOMPARE(rig.text("frmdnp", "txtnip"), QStringLiteral("10002"));
                      rig.click("frmdnp", "cmdtutup");
                      QVERIFY(!rig.window("frmdnp") || !rig.window("frmdnp")->isVisible());
                      QCOMPARE(rig.messages().size(), 1);
                  },
              .told = "sudah diubah di tempat lain"});
    add("frmdnp: a name typed while another program deletes the participant, then TUTUP",
        Fault{.cause =
                  [](Rig& rig) {
                      // With the participant gone there is no row the typed name could be written
                      // to. The first TUTUP gives the message and stays; by the second one nothing
                      // is pending, so it closes and the number of messages is still one.
                      typeWhileAnotherProgramWrites(rig, "DELETE FROM Tdnp WHERE NIP = '10001'");
                      // TUTUP is told why nothing was written and leaves the window open on what is
                      // stored, so the clerk can copy what was typed; TUTUP again closes it.
                      rig.click("frmdnp", "cmdtutup");
                      QCOMPARE(rig.messages().size(), 1);
                      QVERIFY(rig.window("frmdnp")->isVisible());
                      QCOMPARE(rig.text("frmdnp", "txtnama"), QString());
                      rig.click("frmdnp", "cmdtutup");
                      QVERIFY(!rig.window("frmdnp") || !rig.window("frmdnp")->isVisible());
                      QCOMPARE(rig.messages().size(), 1);
                  },
              .told = "sudah dihapus di tempat lain"});
    add("frmbarudnp: SIMPAN while frmdnp holds a name typed over a participant another program changed",
        Fault{.cause =
                  [](Rig& rig) {
                      typeWhileAnotherProgramWrites(rig, "UPDATE Tdnp SET Alamat = 'Jl. Lain' WHERE NIP = '10001'");
                      rig.click("frmdnp", "cmdtambah");
                      rig.type("frmbarudnp", "txtnip", "10003");
                      rig.type("frmbarudnp", "txtnama", "Citra");
                      // The first SIMPAN meets the pending change and is told about it; the boxes stay.
                      rig.click("frmbarudnp", "cmdsimpan");
                      QCOMPARE(rig.messages().size(), 1);
                      QVERIFY2(rig.messages().first().contains("sudah diubah di tempat lain"),
                               qPrintable(rig.messages().first()));
                      QCOMPARE(rig.text("frmbarudnp", "txtnama"), QStringLiteral("Citra"));
                      rig.answerNext(MessageAnswer::No);
                      // This is the row that the second SIMPAN must add. The date boxes were not
                      // touched and store 2004-08-01, and the boxes left blank store an empty
                      // text, not NULL, which tablesOf() would show as "<NULL>".
                      rig.expectAppended("Tdnp",
                                         {"10003", "", "Citra", "", "2004-08-01", "2004-08-01", "", "", "", "", ""});
                      rig.click("frmbarudnp", "cmdsimpan");
                  },
              .told = "Masih ada data baru?"});
    add("frmgaya: HAPUS of a result another program changed",
        Fault{.cause =
                  [](Rig& rig) {
                      // The window is opened before the other program writes, so it still shows
                      // the result under the name "Ani". The snapshot is taken after that write,
                      // and the Yes answers the question about deleting. The row with "Ani Lain"
                      // must be there at the end, as the clerk agreed to delete something else.
                      rig.startProgram();
                      rig.choose("spp");
                      rig.data().exec("UPDATE Tspp SET Nama = 'Ani Lain' WHERE NIP = '10001'");
                      rig.keepWhatIsStored();
                      rig.answerNext(MessageAnswer::Yes);
                      rig.click("frmgaya", "cmdhapus");
                      rig.click("frmgaya", "cmdtutup");
                  },
              .told = "jadi tidak dihapus"});
    add("frmeditspp: OK on a result another program deleted since the lookup, then OK again",
        Fault{.cause =
                  [](Rig& rig) {
                      rig.startProgram();
                      rig.choose("spp");
                      rig.click("frmgaya", "cmdedit");
                      rig.type("frmeditspp", "txtnip", "10001", true);
                      // Remembered as unsaved on purpose: the refusal must leave the correction in
                      // its box, where the clerk can still read it. It is checked by run() after
                      // the second OK, so that OK may not empty the boxes either.
                      rig.typeUnsaved("frmeditspp", "txtnama", "Ani Koreksi");
                      rig.data().exec("DELETE FROM Tspp WHERE NIP = '10001'");
                      rig.keepWhatIsStored();
                      rig.click("frmeditspp", "cmdok");
                      QVERIFY2(rig.messages().join("").contains("sudah dihapus di tempat lain"),
                               qPrintable(rig.messages().join("|")));
                      // The second result now has the deleted one's row: OK must not write the boxes over it.
                      rig.click("frmeditspp", "cmdok");
                  },
              .told = "Cari dulu data yang akan diubah"});
    // The number is 2^63 - 1, the largest a rowid can have. Code that looks for the record after
    // it by adding 1 would overflow, and code that keeps record numbers in a smaller type would
    // lose it. The row expects no message at all, so it checks for that itself.
    add("frmdnp: a participant stored under a record number near the largest there is",
        Fault{.setUp =
                  [](Rig& rig) { rig.data().exec("UPDATE Tdnp SET rowid = 9223372036854775807 WHERE NIP = '10002'"); },
              .cause =
                  [](Rig& rig) {
                      rig.startProgram();
                      rig.choose("dnp");
                      rig.click("frmdnp", "Command3");
                      QCOMPARE(rig.text("frmdnp", "txtnip"), QStringLiteral("10002"));
                      rig.type("frmdnp", "txttelp", "0800");
                      rig.click("frmdnp", "Command1");
                      // The move away from the record is what writes the telephone number. Rows
                      // come in rowid order, so "10002" is the last one, and its field 7 is the
                      // number just typed. This change is wanted, so the snapshot is renewed after
                      // it.
                      QCOMPARE(tablesOf(rig.database()).value("Tdnp").last().at(7), QStringLiteral("0800"));
                      rig.keepWhatIsStored();
                      QVERIFY(rig.messages().isEmpty());
                  }});

    // Limits.
    add("frmbarudnp: a NIP of five emoji, and its proof",
        Fault{.cause =
                  [](Rig& rig) {
                      // This character is two UTF-16 units long, so five of them fill ten. Six are
                      // typed and five are expected in the table: the sixth must be left out
                      // whole, since half of it would be no valid text and could not be found
                      // again by the report.
                      const QString emoji = QStringLiteral("\U0001F600");
                      rig.startProgram();
                      rig.choose("dnp");
                      rig.click("frmdnp", "cmdtambah");
                      rig.type("frmbarudnp", "txtnip", QStringList(6, emoji));
                      rig.type("frmbarudnp", "txtnama", "Emoji");
                      rig.answerNext(MessageAnswer::No);
                      rig.expectAppended(
                          "Tdnp", {emoji.repeated(5), "", "Emoji", "", "2004-08-01", "2004-08-01", "", "", "", "", ""});
                      rig.click("frmbarudnp", "cmdsimpan");
                      // The proof finds the participant it was run for.
                      const ReportDocument proof =
                          buildReport(rig.layout("buktipeserta.rpt"),
                                      ReportJobs::participantProofFormula(emoji.repeated(5)), rig.data().source());
                      QCOMPARE(proof.recordCount(), 1);
                  },
              .told = "Masih ada data baru?"});
    add("frmdnp: an address of 40,000 characters, moved over",
        Fault{.setUp =
                  [](Rig& rig) {
                      // A QLineEdit holds 32,767 characters unless told otherwise, and 40,000 is
                      // above that. A box with the usual limit would show a shortened address, and
                      // moving to another record could write the short one back. The size in the
                      // box is checked first, and the final comparison shows that the stored text
                      // is whole.
                      rig.data().exec("UPDATE Tdnp SET Alamat = ?1 WHERE NIP = '10001'",
                                      {QString(40000, QLatin1Char('a'))});
                  },
              .cause =
                  [](Rig& rig) {
                      rig.startProgram();
                      rig.choose("dnp");
                      QCOMPARE(rig.text("frmdnp", "txtalamat").size(), 40000);
                      rig.click("frmdnp", "Command2");
                      rig.click("frmdnp", "Command1");
                      rig.answerNext(MessageAnswer::No);
                      rig.click("frmdnp", "cmdtutup");
                  }});
    add("frmeditspp: a completion date in 1700",
        Fault{.setUp =
                  [](Rig& rig) {
                      rig.data().exec("UPDATE Tspp SET Selesai_Pelatihan = '1700-03-01' WHERE NIP = '10001'");
                  },
              .cause =
                  [](Rig& rig) {
                      // A QDateEdit does not go back before 14 September 1752 unless its range is
                      // widened. With the usual range the box would show another date, and OK
                      // would store that in place of 1700-03-01 although the clerk changed
                      // nothing.
                      rig.startProgram();
                      rig.choose("spp");
                      rig.click("frmgaya", "cmdedit");
                      rig.type("frmeditspp", "txtnip", "10001", true);
                      QCOMPARE(qobject_cast<QDateEdit*>(rig.box("frmeditspp", "dt1"))->date(), QDate(1700, 3, 1));
                      rig.answerNext(MessageAnswer::No);
                      rig.click("frmeditspp", "cmdok");
                  },
              .told = "Masih ada data baru?"});

    // Writes of the admin tool.
    add("init --demo on a full disk",
        Fault{.folder = Rig::Folder::OnFullDisk,
              .cause =
                  [](Rig& rig) {
                      // The folder is still empty when run() fills the disk, so there is no
                      // database to keep and the tool cannot finish its first file. No file may be
                      // left, not even an empty one, because a later start would take it for a
                      // database.
                      rig.tool({"init", "--demo"}, true);
                  },
              .told = "tidak dapat ditulis",
              .afterwards =
                  [](Rig& rig) { QCOMPARE(QDir(rig.folder()).entryList(QDir::Files | QDir::Hidden), QStringList()); }});
    add("reports on a full disk",
        Fault{.folder = Rig::Folder::OnFullDisk,
              .setUp = [](Rig& rig) { makeDatabase(rig.database(), "INSERT INTO Tunit VALUES ('U1', 'Keuangan')"); },
              .cause = [](Rig& rig) { rig.tool({"reports"}, true); },
              .told = "tidak dapat ditulis",
              .afterwards =
                  [](Rig& rig) {
                      // The database was made in setUp, before the disk was filled, and must be
                      // the only file left. A layout cut off in the middle would otherwise look
                      // like one that is already installed.
                      QCOMPARE(QDir(rig.folder()).entryList(QDir::Files | QDir::Hidden),
                               QStringList{QLatin1String(Schema::databaseFileName)});
                  }});
    // An empty layout must count as missing and not as a copy the office has edited, which
    // `reports` would have to leave alone. The file must equal the shipped one byte for byte
    // afterwards.
    add("reports over a layout a full disk left empty",
        Fault{.setUp = [](Rig& rig) { writeFile(rig.layout("spp.rpt"), {}); },
              .cause = [](Rig& rig) { rig.tool({"reports"}); },
              .told = "kosong atau tidak terbaca, dipasang ulang",
              .exitCode = 0,
              .afterwards =
                  [](Rig& rig) { QCOMPARE(contents(rig.layout("spp.rpt")), ReportLayouts::shipped("spp.rpt")); }});

    // The import.
    add("import-mdb killed midway, then run again",
        Fault{.folder = Rig::Folder::JetAtTarget,
              .cause =
                  [](Rig& rig) {
                      // The kill leaves the new file half written beside the Access file. The next
                      // checks make sure that the left-over is really there, since without it the
                      // second run would have nothing to clear away, and that the Access file has
                      // not been touched. Only the second run is recorded and judged.
                      killMidway(rig, jetSample("DIKLAT-jet4-big.mdb"));
                      if (!rig.cannotReason().isEmpty())
                          return;
                      QVERIFY(!QDir(rig.folder()).entryList({"DIKLAT.mdb.baru-*"}).isEmpty());
                      QCOMPARE(contents(rig.database()), rig.keptBytes());
                      rig.tool({"import-mdb", jetSample("DIKLAT-jet4-big.mdb")});
                  },
              .told = "Sisa impor yang terhenti dihapus",
              .exitCode = 0,
              .afterwards =
                  [](Rig& rig) {
                      QCOMPARE(tablesOf(rig.database()).value("Tdnp").size(), 20000);
                      // Exactly one file was moved aside, and it has the bytes from before both
                      // runs. A second one would mean that the killed import had already renamed
                      // something.
                      const QStringList backups = QDir(rig.folder()).entryList({"DIKLAT-jet-*"});
                      QCOMPARE(backups.size(), 1);
                      QCOMPARE(contents(rig.folder() + backups.first()), rig.keptBytes());
                  }});
    add("import-mdb of a file whose catalog libmdb reads without end",
        Fault{.folder = Rig::Folder::Standard,
              .cause =
                  [](Rig& rig) {
                      // The import should have to make its target, so the sample database goes.
                      // The snapshot must be renewed after that: the one from run() would ask for
                      // the removed records at the end.
                      QDir(rig.folder()).remove(Schema::databaseFileName);
                      rig.keepWhatIsStored();
                      // The catalog's usage map is damaged, so libmdb reads the file page by page, and
                      // the file goes on for 64 GB (all of it a hole).
                      const QString source = damagedJet(
                          rig.folder(), "sumber.mdb", [](QByteArray& bytes) { bytes[usageMapOffset(bytes)] = 2; },
                          qint64(64) << 30);
                      // Not every file system takes a file of this size, so this is a reason to
                      // skip and no failure. The size is computed as qint64, as 64 << 30 does not
                      // fit into an int.
                      if (source.isEmpty())
                          return rig.cannot("this file system holds no sparse file of 64 GB");
                      // The import runs in this process because a case cannot hand the tool a
                      // shorter time limit. One second keeps the test quick and is the "1 detik"
                      // in the expected message. The program that reads the Access file has to be
                      // named, as this test is not the admin tool.
                      ImportMdb::Options options;
                      ImportMdb::setReaderProgram(AdminProgram::path());
                      options.stallLimit = std::chrono::milliseconds(1000);
                      try {
                          ImportMdb::run(source, rig.database(), options);
                      } catch (const AdminError& error) {
                          rig.told(error.text());
                      }
                      // The source ends in .mdb and lies in the data folder, so run() would come
                      // across it when it goes through the databases. It is removed whatever the
                      // import told.
                      QFile::remove(source);
                  },
              .told = "pembacaannya macet, tanpa kemajuan selama 1 detik, dan dihentikan",
              .afterwards =
                  [](Rig& rig) {
                      QVERIFY2(rig.said().join("").contains("defaulting to brute force read"),
                               qPrintable(rig.said().join("")));
                      QVERIFY(!QFileInfo::exists(rig.database()));
                  }});
    add("import-mdb of a file on which libmdb crashes",
        Fault{.folder = Rig::Folder::JetAtTarget,
              .cause =
                  [](Rig& rig) {
                      // The lowest byte of the pointer is the row number, so the catalog now
                      // points to row 255 of its page. The reading is done in a process apart from
                      // the tool: signal 11 ends that one, while the tool itself must end normally
                      // with code 1, as run() accepts no crash.
                      const QString source = damagedJet(rig.folder(), "sumber.mdb",
                                                        [](QByteArray& bytes) { bytes[usageMapPointer] = char(0xff); });
                      rig.tool({"import-mdb", source});
                  },
              .told = "berhenti mendadak (sinyal 11); berkas itu rusak"});
    add("import-mdb of a file on which libmdb writes warnings without end",
        Fault{.folder = Rig::Folder::JetAtTarget,
              .cause =
                  [](Rig& rig) {
                      // A usage map of one page with every bit set: a warning for each of 32,000 pages.
                      const QString source = damagedJet(
                          rig.folder(), "sumber.mdb",
                          [](QByteArray& bytes) {
                              // The offset and the number of the new page are worked out before
                              // the array grows. In a file of 100 pages the appended one gets
                              // number 100, because pages count from 0. The kind of the map is
                              // then changed, and the page number goes into the four bytes after
                              // it.
                              const int map = usageMapOffset(bytes);
                              const auto fullPage = quint32(bytes.size() / pageSize);
                              bytes.append(QByteArray(pageSize, char(0xff)));
                              bytes[map] = 1;
                              qToLittleEndian(fullPage, bytes.data() + map + 1);
                          },
                          qint64(40000) * pageSize);
                      QVERIFY(!source.isEmpty());
                      const AdminProgram::Run run = rig.tool({"import-mdb", source});
                      // The import succeeds, but it must not pass on a warning per page. The limit
                      // of 4096 bytes allows a few lines to the person at the screen and fails if
                      // they are repeated.
                      QVERIFY2(run.err.size() < 4096, qPrintable(run.err.left(300)));
                  },
              .told = "Impor selesai",
              .exitCode = 0});
    add("two import-mdb at once", Fault{.folder = Rig::Folder::JetAtTarget,
                                        .cause =
                                            [](Rig& rig) {
                                                const AdminProgram program(rig.folder());
                                                const QStringList args{"import-mdb", jetSample("DIKLAT-jet4-big.mdb")};
                                                std::unique_ptr<QProcess> first = program.start(args);
                                                std::unique_ptr<QProcess> second = program.start(args);
                                                // Waiting for one process after the other is enough:
                                                // whichever ends first keeps its exit code until it
                                                // is asked. Exactly one of the two codes must be 0,
                                                // and which one it is depends on the machine.
                                                const AdminProgram::Run one = AdminProgram::finish(*first);
                                                const AdminProgram::Run other = AdminProgram::finish(*second);
                                                QCOMPARE((QList<int>{one.code, other.code}).count(0), 1);
                                                // Refused while the other ran, or after it had made the SQLite file.
                                                const AdminProgram::Run& refused = one.code == 0 ? other : one;
                                                QVERIFY2(refused.err.contains("sedang berjalan") ||
                                                             refused.err.contains("sudah berisi basis data SQLite"),
                                                         qPrintable(refused.err));
                                                // The refused run is recorded last, because run()
                                                // compares the last one with the exit code of the
                                                // row, here the default of 1. The refusal has two
                                                // possible wordings, so it is checked here and the
                                                // row gives no `told`.
                                                rig.record(one.code == 0 ? one : other);
                                                rig.record(refused);
                                            },
                                        .afterwards =
                                            [](Rig& rig) {
                                                // One file moved aside, the Access file: not the SQLite file the other
                                                // import made.
                                                const QStringList backups =
                                                    QDir(rig.folder()).entryList({"DIKLAT-jet-*"});
                                                QCOMPARE(backups.size(), 1);
                                                QCOMPARE(contents(rig.folder() + backups.first()), rig.keptBytes());
                                                QCOMPARE(tablesOf(rig.database()).value("Tspp").size(), 20000);
                                            }});
    add("import-mdb while another program puts an SQLite DIKLAT.mdb in place of the Access file",
        Fault{.folder = Rig::Folder::JetAtTarget,
              .cause =
                  [](Rig& rig) {
                      ImportMdb::Options options;
                      ImportMdb::setReaderProgram(AdminProgram::path());
                      bool replaced = false;
                      // The progress callback serves as a hook in the middle of the import, when
                      // the target has already been looked at and not yet been replaced. The flag
                      // lets only the first call do the exchange; the later ones would find no
                      // Access file to rename.
                      options.progress = [&rig, &replaced](const QString&, qint64, qint64) {
                          if (replaced)
                              return;
                          // As an import finishing meanwhile does: the Access file aside, an SQLite file in its place.
                          replaced = true;
                          QVERIFY(QFile::rename(rig.database(), rig.folder() + "DIKLAT-lama.mdb"));
                          makeDatabase(rig.database(),
                                       "INSERT INTO Tunit VALUES ('U9', 'Dibuat selagi impor berjalan')");
                          // From here on the SQLite file of the other program is what must stay,
                          // so the snapshot has records although the case began with an Access
                          // file. The import must notice the exchange before it moves anything
                          // aside: a file named DIKLAT-jet-* would be the SQLite one.
                          rig.keepWhatIsStored();
                      };
                      try {
                          ImportMdb::run(jetSample("DIKLAT-jet4.mdb"), rig.database(), options);
                      } catch (const AdminError& error) {
                          rig.told(error.text());
                      }
                  },
              .told = "sudah berisi basis data SQLite",
              .afterwards =
                  [](Rig& rig) {
                      QCOMPARE(tablesOf(rig.database()).value("Tunit"), (Rows{{"U9", "Dibuat selagi impor berjalan"}}));
                      QCOMPARE(QDir(rig.folder()).entryList({"DIKLAT-jet-*"}), QStringList());
                  }});

    // Wording of what stops the data side (a link, a folder), and the back-up and restore.
    add("DIKLAT.mdb a symlink loop, File DNP",
        Fault{.setUp =
                  [](Rig& rig) {
                      // The file has to be removed first, as a link cannot take a name in use.
                      // DIKLAT.mdb then points to "lingkar", and "lingkar" points back, so opening
                      // either never arrives at a file. Both count as missing for QFileInfo, so no
                      // records are kept and run() compares none.
                      QVERIFY(QFile::remove(rig.database()));
                      QVERIFY(QFile::link(rig.folder() + "lingkar", rig.database()));
                      QVERIFY(QFile::link(rig.database(), rig.folder() + "lingkar"));
                  },
              .cause =
                  [](Rig& rig) {
                      rig.startProgram();
                      rig.choose("dnp");
                  },
              .told = "DIKLAT.mdb tidak dapat dibuka (jalurnya berupa tautan simbolik yang melingkar",
              .afterwards =
                  [](Rig& rig) {
                      QVERIFY(!rig.messages().join('\n').contains("izin"));
                      QVERIFY(rig.messages().join('\n').contains("Hapus atau betulkan tautan itu"));
                  }});
    add("the data folder a symlink loop, File DNP",
        Fault{.setUp =
                  [](Rig& rig) {
                      const QString loop = rig.folder() + "folder-lingkar";
                      // The link points to itself. Only the setting is changed, and the rig still
                      // has the real folder, so run() goes on to check that the database in it is
                      // sound and unchanged.
                      QVERIFY(QFile::link(loop, loop));
                      rig.data().settings().setValue(Settings::Key::DataFolder, loop);
                  },
              .cause =
                  [](Rig& rig) {
                      rig.startProgram();
                      rig.choose("dnp");
                  },
              .told = "folder-lingkar tidak dapat dibuka (jalurnya berupa tautan simbolik yang melingkar"});
    add("a read-only data folder, OK in frmeditunit",
        Fault{.cause =
                  [](Rig& rig) {
                      // This stands first in the cause and is therefore undone last, after the
                      // program's work and before the checks in run(). The program must start
                      // while it is in force, so that the database is opened under the reduced
                      // rights.
                      const ReadOnlyFolder readOnly(rig.folder());
                      rig.startProgram();
                      rig.choose("unit");
                      rig.click("frmunit", "cmdedit");
                      rig.type("frmeditunit", "txtkode", "U2", true);
                      rig.typeUnsaved("frmeditunit", "txtunit", "Tidak tersimpan");
                      rig.click("frmeditunit", "cmdok");
                  },
              .told = "hanya dapat dibaca, sehingga gagal membaca atau menulis data pada berkas basis data",
              .afterwards =
                  [](Rig& rig) {
                      const QString told = rig.messages().join('\n');
                      // The database file itself may be written, so a message that blames the file
                      // would send the clerk to the wrong place. It has to name the folder and the
                      // right to write in it.
                      QVERIFY2(told.contains("Folder " + QDir::cleanPath(rig.folder())) &&
                                   told.contains("izin tulis pada folder itu") && !told.contains("Berkas basis data"),
                               qPrintable(told));
                  }});
    add("the daily copy into a read-only backup folder",
        Fault{.setUp = [](Rig& rig) { QVERIFY(QDir().mkpath(rig.folder() + "backup")); },
              .cause =
                  [](Rig& rig) {
                      const ReadOnlyFolder readOnly(rig.folder() + "backup");
                      // The copy is made after the start, so its message arrives while events are
                      // handled, and the case waits for it. The further 50 ms after opening File
                      // DNP leave time for a second message to show up, since the clerk must be
                      // told once and not at every window.
                      rig.startProgram();
                      QTRY_VERIFY(!rig.messages().isEmpty());
                      rig.choose("dnp");
                      QTest::qWait(50);
                  },
              .told = "Salinan harian basis data tidak dapat dibuat di folder",
              .afterwards =
                  [](Rig& rig) {
                      QCOMPARE(rig.messages().filter("Salinan harian").size(), 1);
                      QVERIFY2(rig.messages().first().contains(QDir::toNativeSeparators(rig.folder() + "backup")) &&
                                   rig.messages().first().contains("tidak ada izin"),
                               qPrintable(rig.messages().first()));
                      QVERIFY(rig.window("frmdnp")->isVisible());
                      QCOMPARE(backupFiles(rig), QStringList());
                  }});
    add("diklat-admin backup into a read-only backup folder",
        Fault{.setUp = [](Rig& rig) { QVERIFY(QDir().mkpath(rig.folder() + "backup")); },
              .cause =
                  [](Rig& rig) {
                      const ReadOnlyFolder readOnly(rig.folder() + "backup");
                      // The command runs in this process, because a tool started as its own
                      // process would have root's file rights again when the test runs as root.
                      // run() has no tool run to judge here, so the exit code is compared at once.
                      QCOMPARE(adminHere(rig, {"backup"}), 1);
                  },
              .told = "Salinan basis data tidak dapat dibuat di folder",
              .afterwards =
                  [](Rig& rig) {
                      QVERIFY(rig.said().join('\n').contains("(tidak ada izin)"));
                      QCOMPARE(backupFiles(rig), QStringList());
                  }});
    add("diklat-admin backup on a full disk",
        Fault{.folder = Rig::Folder::OnFullDisk,
              .setUp =
                  [](Rig& rig) {
                      makeDatabase(rig.database(), "INSERT INTO Tunit VALUES ('U1', 'Keuangan')");
                      // The backup folder is made before the disk is filled, so what fails is the
                      // copying and not the making of the folder. No part of a copy may stay in
                      // it: it would take up the room that is already short.
                      QVERIFY(QDir().mkpath(rig.folder() + "backup"));
                  },
              .cause = [](Rig& rig) { rig.tool({"backup"}, true); },
              .told = "penuh",
              .afterwards =
                  [](Rig& rig) {
                      QCOMPARE(QDir(rig.folder()).entryList(QDir::Files | QDir::Hidden),
                               QStringList{QLatin1String(Schema::databaseFileName)});
                      QCOMPARE(backupFiles(rig), QStringList());
                  }});
    add("diklat-admin restore of a damaged copy", Fault{.cause =
                                                            [](Rig& rig) {
                                                                const QString copy =
                                                                    copyOutside(rig, "cadangan-rusak.mdb");
                                                                // The first half of the file still begins as a
                                                                // proper SQLite database, so looking at its first
                                                                // bytes does not show the damage. The message has to
                                                                // name the copy and not DIKLAT.mdb, which is sound.
                                                                QByteArray bytes = contents(copy);
                                                                writeFile(copy, bytes.left(bytes.size() / 2));
                                                                rig.tool({"restore", copy});
                                                                QVERIFY(rig.toolRuns().last().err.contains(copy));
                                                            },
                                                        .told = "rusak atau terpotong"});
    add("diklat-admin restore while the program has DIKLAT.mdb open",
        Fault{.cause =
                  [](Rig& rig) {
                      // The copy is taken while the units are still there, and they are deleted
                      // afterwards. If the restore went through under the open program, the units
                      // would be back, and the snapshot taken after the deletion would differ. No
                      // file set aside may appear either.
                      const QString copy = copyOutside(rig, "cadangan.mdb");
                      rig.data().exec("DELETE FROM Tunit");
                      rig.keepWhatIsStored();
                      rig.startProgram();
                      rig.choose("dnp");
                      rig.tool({"restore", copy});
                  },
              .told = "sedang dibuka oleh program DIKLAT",
              .afterwards =
                  [](Rig& rig) {
                      QCOMPARE(QDir(rig.folder()).entryList({"DIKLAT-*"}), QStringList());
                      QVERIFY(rig.window("frmdnp")->isVisible());
                  }});
    // Copies that can be trusted: what restore puts in place, and what the copies leave behind.
    add("restore of a copy whose trigger empties Tdnp and Tspp, then a material saved in frmadd",
        Fault{.cause =
                  [](Rig& rig) {
                      const QString copy =
                          hostileCopy(rig, "cadangan-pemicu.mdb",
                                      "CREATE TRIGGER kosongkan AFTER INSERT ON Tmateri BEGIN DELETE FROM Tdnp; "
                                      "DELETE FROM Tspp; END");
                      // The restore itself has to succeed, as the records of the copy are good;
                      // only the trigger must stay behind. Saving a material is what would set it
                      // off: Tdnp and Tspp would then be empty, and the comparison with the
                      // snapshot plus the one appended row would fail.
                      QCOMPARE(rig.tool({"restore", copy}).code, 0);
                      rig.startProgram();
                      rig.choose("materi");
                      rig.click("frmmateri", "cmdtambah");
                      rig.type("frmadd", "txtkode", "M3");
                      rig.type("frmadd", "txtmateri", "Keselamatan");
                      rig.answerNext(MessageAnswer::No);
                      rig.expectAppended("Tmateri", {"M3", "Keselamatan"});
                      rig.click("frmadd", "cmdok");
                  },
              .told = "Masih ada data baru?",
              .exitCode = 0,
              .afterwards = [](Rig& rig) { QCOMPARE(schemaOf(rig.database()), initSchema()); }});
    // Each entry is something a copy may hold besides the records, with the SQL that puts it
    // there. In the entry of the 10,000 tables the SQL is a filler: the cause recognises it by the
    // beginning of its name and builds the real statements, so the two must be changed together.
    const struct {
        const char* name;
        const char* sql;
    } hostile[] = {
        {"a view and an index of its own", "CREATE VIEW semua AS SELECT * FROM Tdnp; CREATE INDEX nama ON "
                                           "Tdnp (Nama_Peserta)"},
        {"Tunit WITHOUT ROWID with a CHECK",
         "CREATE TABLE baru (Kode_Unit TEXT PRIMARY KEY, Nama_Unit TEXT CHECK (length(Nama_Unit) < 10)) WITHOUT "
         "ROWID; INSERT INTO baru SELECT * FROM Tunit; DROP TABLE Tunit; ALTER TABLE baru RENAME TO Tunit"},
        {"a UNIQUE index on the participants' names", "CREATE UNIQUE INDEX satu_nama ON Tdnp (Nama_Peserta)"},
        {"WAL mode", "PRAGMA journal_mode = WAL"},
        {"10,000 more tables", "WITH RECURSIVE n(i) AS (SELECT 1) SELECT 1"},
        {"a hidden extra field", "ALTER TABLE Tdnp ADD COLUMN rahasia TEXT DEFAULT 'x'"},
    };
    // The records are compared by run() and the schema by `afterwards`, so a restored file must
    // have the same rows in tables made the usual way. An extra field would show as a further
    // column in the rows, and a table made WITHOUT ROWID would not even answer the ORDER BY rowid
    // of tablesOf().
    for (const auto& copy : hostile) {
        // The name and the SQL are copied because the array is gone by the time the row runs; the
        // step captures the two copies.
        const QString name = copy.name;
        const QString sql = copy.sql;
        add(qPrintable("restore of a copy with " + name),
            Fault{.cause =
                      [name, sql](Rig& rig) {
                          QString all = sql;
                          if (name.startsWith("10,000")) {
                              // One transaction holds all the statements, as a commit for each of
                              // the 10,000 tables would take far longer than the restore under
                              // test.
                              all = "BEGIN;";
                              for (int i = 0; i < 10000; ++i)
                                  all += QStringLiteral("CREATE TABLE lain%1 (a);").arg(i);
                              all += "COMMIT;";
                          }
                          rig.tool({"restore", hostileCopy(rig, "cadangan-lain.mdb", all)});
                      },
                  .told = "DIKLAT.mdb dipulihkan dari",
                  .exitCode = 0,
                  .afterwards = [](Rig& rig) { QCOMPARE(schemaOf(rig.database()), initSchema()); }});
    }
    add("restore of a copy whose participants are a view over another table",
        Fault{.cause =
                  [](Rig& rig) {
                      // Reading from the view gives the same participants, so a restore that only
                      // selected from the name would notice nothing. It has to look at what kind
                      // of thing the name stands for, and refuse with DIKLAT.mdb unchanged.
                      rig.tool({"restore", hostileCopy(rig, "cadangan-view.mdb",
                                                       "ALTER TABLE Tdnp RENAME TO peserta; CREATE VIEW Tdnp AS "
                                                       "SELECT * FROM peserta")});
                  },
              .told = "Tdnp di dalamnya bukan tabel, melainkan view",
              .afterwards =
                  [](Rig& rig) {
                      QVERIFY(rig.toolRuns().last().err.contains("cadangan-view.mdb"));
                      // In these patterns "?*" asks for at least one more character, so DIKLAT.mdb
                      // itself is left out and anything made beside it, such as a journal or a
                      // half-written file, is found.
                      QCOMPARE(filesLike(rig.folder(), "DIKLAT.mdb?*"), QStringList());
                  }});
    add("restore of a DIKLAT-dipulihkan-*.mdb that a killed restore left in the data folder",
        Fault{.setUp =
                  [](Rig& rig) {
                      // The source has the kind of name a restore uses for its own unfinished
                      // file. A restore that clears such left-overs away at its start would delete
                      // the file it was asked to read, so the file must still exist afterwards.
                      SqliteBackup::copy(rig.database(), rig.folder() + "DIKLAT-dipulihkan-2026-12-20-101010.mdb");
                  },
              .cause =
                  [](Rig& rig) {
                      rig.tool({"restore", rig.folder() + "DIKLAT-dipulihkan-2026-12-20-101010.mdb"});
                  },
              .told = "DIKLAT.mdb dipulihkan dari",
              .exitCode = 0,
              .afterwards =
                  [](Rig& rig) {
                      QVERIFY(QFileInfo::exists(rig.folder() + "DIKLAT-dipulihkan-2026-12-20-101010.mdb"));
                  }});
    add("copy FILE NEW.mdb killed midway, restore NEW.mdb, then the copy again",
        Fault{.setUp = [](Rig& rig) { fillParticipants(rig, 100000); },
              .cause =
                  [](Rig& rig) {
                      // The kill comes once the partial files hold 4 MB, while the addresses alone
                      // come to 30 MB, so the copy is well under way and far from finished.
                      const QString target = rig.folder() + "salinan.mdb";
                      // Killed while the records go in.
                      if (!killWhenSeen(rig, {"copy", rig.database(), target}, rig.folder(), "salinan.mdb*",
                                        qint64(4) << 20))
                          return;
                      // Nothing under the final name unless it is complete.
                      bool whole = !QFileInfo::exists(target);
                      try {
                          // If the name exists, its tables must equal the snapshot; if it does
                          // not, the comparison is not made. A file that cannot be read as a
                          // database throws, and `whole` stays false, so it ends as a failure with
                          // a reason and not as an exception.
                          whole = whole || tablesOf(target) == *rig.kept();
                      } catch (const DataError& error) {
                          qInfo("%s", qPrintable(error.text()));
                      }
                      QVERIFY2(whole, "a killed copy left a file under its final name that is not complete");
                      // Whether this restore succeeds depends on whether the killed copy got its
                      // final name, so its result is not judged. The stored records must be right
                      // either way, and the copy after it is the run that run() looks at.
                      rig.tool({"restore", target});
                      rig.tool({"copy", rig.database(), target});
                  },
              .told = "Salinan selesai",
              .exitCode = 0,
              .afterwards =
                  [](Rig& rig) {
                      QCOMPARE(tablesOf(rig.folder() + "salinan.mdb"), *rig.kept());
                      QCOMPARE(filesLike(rig.folder(), "salinan.mdb?*"), QStringList());
                  }});
    add("restore of a database without participants and results, then with --allow-empty",
        Fault{.cause =
                  [](Rig& rig) {
                      // Outside the data folder, like the other copies. It has the tables and one
                      // unit but no participant and no result, which is what a fresh or wrong file
                      // looks like. The first restore must refuse it with everything in place; the
                      // second one names the option and goes through.
                      const QString empty = QDir::cleanPath(rig.folder() + "../kosong.mdb");
                      QFile::remove(empty);
                      makeDatabase(empty, "INSERT INTO Tunit VALUES ('U1', 'Keuangan')");
                      QCOMPARE(rig.tool({"restore", empty}).code, 1);
                      QCOMPARE(tablesOf(rig.database()), *rig.kept());
                      rig.tool({"restore", empty, "--allow-empty"});
                      // The emptied tables are now the wanted state, so the snapshot follows them.
                      // Without this call run() would still ask for the two participants.
                      rig.keepWhatIsStored();
                  },
              .told = "DIKLAT.mdb dipulihkan dari",
              .exitCode = 0,
              .afterwards =
                  [](Rig& rig) {
                      QVERIFY2(rig.toolRuns().first().err.contains("tidak berisi satu pun peserta (Tdnp) maupun hasil "
                                                                   "pelatihan (Tspp)") &&
                                   rig.toolRuns().first().err.contains("--allow-empty"),
                               qPrintable(rig.toolRuns().first().err));
                      QCOMPARE(tablesOf(rig.database()).value("Tdnp"), Rows());
                  }});

    // Export targets: only regular files are written.
    add("export to a FIFO", Fault{.setUp = [](Rig& rig) { makeFifo(rig.folder() + "ekspor.csv"); },
                                  .cause =
                                      [](Rig& rig) {
                                          rig.tool({"export", "Tdnp", "--csv", rig.folder() + "ekspor.csv"});
                                      },
                                  .told = "bukan berkas biasa",
                                  .afterwards =
                                      [](Rig& rig) {
                                          // The FIFO must still be one. An export that writes a
                                          // temporary file and renames it over the target would
                                          // end with code 0 and a regular file here, and whoever
                                          // reads from the FIFO would get nothing.
                                          QCOMPARE(Platform::kindOf(rig.folder() + "ekspor.csv"),
                                                   Platform::Kind::Other);
                                          QCOMPARE(filesLike(rig.folder(), ".ekspor.csv.*"), QStringList());
                                      }});
    add("export to a device node",
        Fault{.cause =
                  [](Rig& rig) {
                      // The numbers of /dev/null, in a folder of the test's own.
                      if (::mknod(QFile::encodeName(rig.folder() + "perangkat").constData(), S_IFCHR | 0666,
                                  makedev(1, 3)) != 0)
                          return rig.cannot("only root makes device nodes");
                      rig.tool({"export", "Tdnp", "--xlsx", rig.folder() + "perangkat"});
                  },
              .told = "bukan berkas biasa",
              .afterwards =
                  [](Rig& rig) { QCOMPARE(Platform::kindOf(rig.folder() + "perangkat"), Platform::Kind::Other); }});
    add("report to PDF into a FIFO", Fault{.setUp = [](Rig& rig) { makeFifo(rig.folder() + "laporan.pdf"); },
                                           .cause =
                                               [](Rig& rig) {
                                                   rig.tool({"report", "spp", "--pdf", rig.folder() + "laporan.pdf"});
                                               },
                                           .told = "bukan berkas biasa",
                                           .afterwards =
                                               [](Rig& rig) {
                                                   QCOMPARE(Platform::kindOf(rig.folder() + "laporan.pdf"),
                                                            Platform::Kind::Other);
                                                   QCOMPARE(filesLike(rig.folder(), "laporan.pdf?*"), QStringList());
                                               }});
    add("export to a symbolic link to a file elsewhere",
        Fault{.setUp =
                  [](Rig& rig) {
                      QDir().mkpath(rig.folder() + "lain");
                      writeFile(rig.folder() + "lain/peserta.csv", "lama");
                      // The link must survive and the records must be in the file it points to.
                      // Renaming a finished temporary file onto the link's own path would replace
                      // the link and leave the old text "lama" in the real file.
                      QVERIFY(QFile::link(rig.folder() + "lain/peserta.csv", rig.folder() + "ekspor.csv"));
                  },
              .cause =
                  [](Rig& rig) {
                      rig.tool({"export", "Tdnp", "--csv", rig.folder() + "ekspor.csv"});
                  },
              .told = "Tabel Tdnp: 2 data",
              .exitCode = 0,
              .afterwards =
                  [](Rig& rig) {
                      QVERIFY(QFileInfo(rig.folder() + "ekspor.csv").isSymLink());
                      QVERIFY(contents(rig.folder() + "lain/peserta.csv").contains("10002"));
                  }});

    // A FIFO where a file is read.
    for (const char* command : {"restore", "copy", "import-mdb"}) {
        // The command is a plain C string, so it is compared with qstrcmp; == would compare
        // addresses. An import needs the rig whose DIKLAT.mdb is still an Access file, as it
        // refuses a target that is SQLite already, and the message about the FIFO would not be
        // reached.
        add(qPrintable(QStringLiteral("%1 of a FIFO").arg(command)),
            Fault{.folder = qstrcmp(command, "import-mdb") == 0 ? Rig::Folder::JetAtTarget : Rig::Folder::Standard,
                  .cause =
                      [command](Rig& rig) {
                          const QString fifo = rig.folder() + "masuk.mdb";
                          makeFifo(fifo);
                          QStringList args{command, fifo};
                          if (qstrcmp(command, "copy") == 0)
                              args << rig.folder() + "salinan.mdb";
                          // The limit is 30 seconds and not the usual two minutes: a tool that
                          // opens the FIFO waits forever, and this ends the case sooner. The
                          // message must also name the FIFO, which the next line checks.
                          rig.tool(args, false, 30000);
                          QVERIFY(rig.toolRuns().last().err.contains(fifo));
                      },
                  .told = "bukan berkas biasa",
                  .afterwards = [](Rig& rig) { QCOMPARE(filesLike(rig.folder(), "salinan.mdb*"), QStringList()); }});
    }

    // Left-overs of killed runs.
    add("diklat-admin backup killed midway, then run again",
        Fault{.setUp = [](Rig& rig) { fillParticipants(rig, 100000); },
              .cause =
                  [](Rig& rig) {
                      // The folder is made here so that the watching has something to look into
                      // from the start. After the kill a partial copy has to be there, or the
                      // second run would have nothing to clear away.
                      QDir().mkpath(rig.folder() + "backup");
                      if (!killWhenSeen(rig, {"backup"}, rig.folder() + "backup", "*sebagian*"))
                          return;
                      QVERIFY(!filesLike(rig.folder() + "backup", "*sebagian*").isEmpty());
                      // One that a backup still running holds stays.
                      const QString running = rig.folder() + "backup/DIKLAT-cadangan-lain.mdb.sebagian-1";
                      int error = 0;
                      // The test plays a second backup that is still at work: it makes a partial
                      // file and holds a lock on it while the tool runs. tryLock gives 0 when the
                      // lock was taken. The tool must remove the left-over nobody holds and leave
                      // this one, so the lock is let go only after the run.
                      const int held = Platform::createNew(running, error);
                      QCOMPARE(Platform::tryLock(held, true), 0);
                      rig.tool({"backup"});
                      Platform::close(held);
                  },
              .told = "Sisa salinan yang terhenti dihapus",
              .exitCode = 0,
              .afterwards =
                  [](Rig& rig) {
                      QCOMPARE(filesLike(rig.folder() + "backup", "*sebagian*"),
                               QStringList{"DIKLAT-cadangan-lain.mdb.sebagian-1"});
                      QCOMPARE(filesLike(rig.folder() + "backup", "DIKLAT-cadangan-*.mdb").size(), 1);
                  }});
    add("diklat-admin export killed midway, then run again",
        Fault{.setUp = [](Rig& rig) { fillParticipants(rig, 100000); },
              .cause =
                  [](Rig& rig) {
                      const QStringList args{"export", "Tdnp", "--csv", rig.folder() + "ekspor.csv"};
                      // The temporary file has a name beginning with a dot and lies beside the
                      // target, so that a rename can put it in place. After the second run no file
                      // of that pattern may be left, neither its own nor the one of the killed
                      // run.
                      if (!killWhenSeen(rig, args, rig.folder(), ".ekspor.csv.*.tmp"))
                          return;
                      QVERIFY(!filesLike(rig.folder(), ".ekspor.csv.*.tmp").isEmpty());
                      rig.tool(args);
                  },
              .told = "Tabel Tdnp: 100002 data",
              .exitCode = 0,
              .afterwards = [](Rig& rig) { QCOMPARE(filesLike(rig.folder(), ".ekspor.csv.*"), QStringList()); }});

    // A file size limit (ulimit -f) is a full disk.
    const struct {
        const char* name;
        QStringList args; // FOLDER stands for the data folder, COPY for a copy outside it
        const char* leavesNothingLike;
    } limited[] = {
        {"backup", {"backup"}, "backup/*"},
        {"export", {"export", "Tdnp", "--csv", "FOLDER/ekspor.csv"}, "*ekspor*"},
        {"copy", {"copy", "FOLDER/DIKLAT.mdb", "FOLDER/salinan.mdb"}, "salinan*"},
        {"restore", {"restore", "COPY"}, "DIKLAT*"},
    };
    for (const auto& run : limited) {
        const QStringList args = run.args;
        const QString nothing = run.leavesNothingLike;
        // 3,000 participants with 300-digit addresses come to 900,000 bytes, well over the limit
        // of 256 * 1024 = 262,144. The command starts writing and is stopped in the middle of its
        // file.
        add(qPrintable(QStringLiteral("%1 under a file size limit").arg(run.name)),
            Fault{.setUp = [](Rig& rig) { fillParticipants(rig, 3000); },
                  .cause =
                      [args](Rig& rig) {
                          QStringList real;
                          for (const QString& arg : args) {
                              QString value = arg;
                              if (value == "COPY")
                                  value = copyOutside(rig, "cadangan.mdb");
                              real << value.replace("FOLDER/", rig.folder());
                          }
                          QDir().mkpath(rig.folder() + "backup");
                          // A process that writes beyond this limit gets the signal SIGXFSZ, which
                          // ends it unless it is ignored. run() accepts no crash, so the tool has
                          // to take the failed write as an error and report it like a full disk.
                          rig.record(AdminProgram(rig.folder()).runWithFileSizeLimit(real, qint64(256) * 1024));
                      },
                  .told = "penuh",
                  .afterwards =
                      [nothing](Rig& rig) {
                          QStringList left =
                              QDir(rig.folder()).entryList({nothing}, QDir::Files | QDir::Hidden | QDir::System);
                          // entryList matches names within one folder, so a pattern with a slash
                          // finds nothing. For the backup the files in its own folder are listed
                          // instead. DIKLAT.mdb is then taken out, as the pattern of the restore
                          // row matches it too.
                          if (nothing.startsWith("backup/"))
                              left = backupFiles(rig);
                          left.removeAll(QLatin1String(Schema::databaseFileName));
                          QCOMPARE(left, QStringList());
                      }});
    }

    // The daily copy of a damaged database.
    add("the daily copy of a DIKLAT.mdb that fails its check, with 14 good copies",
        Fault{.setUp =
                  [](Rig& rig) {
                      fillParticipants(rig, 3000);
                      const QString folder = BackupFolder::of(rig.folder());
                      QVERIFY(QDir().mkpath(folder));
                      // The copies are dated from yesterday back to 14 days ago. There is none for
                      // today, so the program has a reason to make one when it starts, and with 14
                      // in place a new one would push the oldest out.
                      for (int back = 1; back <= 14; ++back)
                          SqliteBackup::copy(rig.database(),
                                             folder + BackupFolder::dailyName(QDate::currentDate().addDays(-back)));
                      // A page in the middle of the participants becomes garbage, as a bad disk leaves one.
                      QByteArray bytes = contents(rig.database());
                      // The middle page is chosen because the participants fill most of the file.
                      // With 1,228,800 bytes there are 300 pages, so page 150 is hit, from byte
                      // 614,400 on. Sixteen bytes are replaced by sixteen, so the length of the
                      // file does not change and only a look inside finds the damage.
                      const qsizetype page = bytes.size() / pageSize / 2;
                      bytes.replace(page * pageSize, 16, QByteArray(16, char(0xff)));
                      writeFile(rig.database(), bytes);
                  },
              .cause =
                  [](Rig& rig) {
                      rig.startProgram();
                      // The check and the copy take a while, so the wait is long. The 100 ms after
                      // the first message would let a second one appear, and exactly one is
                      // expected.
                      QTRY_VERIFY_WITH_TIMEOUT(!rig.messages().isEmpty(), 120000);
                      QTest::qWait(100);
                  },
              .told = "diklat-admin restore",
              .afterwards =
                  [](Rig& rig) {
                      QCOMPARE(rig.messages().size(), 1);
                      const QString folder = BackupFolder::of(rig.folder());
                      // The message must lead to the newest copy that is good, which is
                      // yesterday's, by its full path. Naming the damaged file, or no file, would
                      // leave the office without a way back.
                      const QString newestGood = BackupFolder::dailyName(QDate::currentDate().addDays(-1));
                      QVERIFY2(rig.messages().first().contains("rusak") &&
                                   rig.messages().first().contains(QDir::toNativeSeparators(folder + newestGood)),
                               qPrintable(rig.messages().first()));
                      // All 14 good copies must still be there and pass the check: a copy of the
                      // damaged database may not push one of them out. The damaged state is kept
                      // as well, under a name of its own that does not count as a daily copy.
                      QCOMPARE(BackupFolder::dailyCopies(folder).size(), 14);
                      for (const QString& good : BackupFolder::dailyCopies(folder))
                          QCOMPARE(integrity(folder + good), QStringLiteral("ok"));
                      QVERIFY(QFileInfo::exists(folder + DailyBackup::damagedName(QDate::currentDate())));
                  },
              .damagedOnPurpose = true});

    // Backups and restores that meet each other and a busy machine.
    add("diklat-admin backup while another program commits all the time, every core busy",
        Fault{.setUp = [](Rig& rig) { fillParticipants(rig, 40000); },
              .cause =
                  [](Rig& rig) {
                      // The flags and the counter are shared with the writing thread by reference,
                      // so the thread has to be joined before this step ends. It opens a
                      // connection of its own, as a second program would.
                      std::atomic<bool> stop{false};
                      std::atomic<int> committed{0};
                      std::thread writer([&] {
                          SqliteDatabase db(rig.database(), SqliteDatabase::Mode::ReadWrite, 60000);
                          SqliteStatement insert(db, "INSERT INTO Tunit VALUES (?1, 'ditulis selagi disalin')");
                          for (int i = 1; !stop; ++i) {
                              // Each save keeps every reader out for 20 ms, as a commit on a slow or busy disk does.
                              db.exec("BEGIN EXCLUSIVE");
                              // The number is padded to six digits, as in W000001, so that the
                              // units can be compared by position later. The counter is raised
                              // after the COMMIT and therefore speaks of saves that are really in
                              // the file.
                              insert.bindText(1, QStringLiteral("W%1").arg(i, 6, 10, QLatin1Char('0')));
                              insert.step();
                              insert.reset();
                              QThread::msleep(20);
                              db.exec("COMMIT");
                              committed = i;
                              QThread::msleep(1);
                          }
                      });
                      // The backup starts only after three saves, so it meets a writer that is
                      // already at work and not one that is still opening its connection.
                      while (committed < 3)
                          QThread::msleep(1);
                      {
                          const CpuLoad busy;
                          rig.tool({"backup"});
                      }
                      // The writer is stopped and joined before the snapshot, which then holds its
                      // last save too. A snapshot taken earlier would differ from the database at
                      // the end.
                      stop = true;
                      writer.join();
                      rig.keepWhatIsStored();
                  },
              .told = "Cadangan dibuat",
              .exitCode = 0,
              .afterwards =
                  [](Rig& rig) {
                      const QStringList copies = filesLike(rig.folder() + "backup", "DIKLAT-cadangan-*.mdb");
                      QCOMPARE(copies.size(), 1);
                      const QString copy = rig.folder() + "backup/" + copies.first();
                      QCOMPARE(integrity(copy), QStringLiteral("ok"));
                      // One moment of the file: the units up to some save, without a gap.
                      const QStringList units =
                          TestDataFolder::column(copy, "SELECT Kode_Unit FROM Tunit WHERE Kode_Unit LIKE 'W%'");
                      // The first unit must be W000001, the next W000002 and so on to the end of
                      // what the copy holds. How many there are depends on the machine. A missing
                      // number would mean that pages from before and after a save were mixed.
                      for (int i = 0; i < units.size(); ++i)
                          QCOMPARE(units[i], QStringLiteral("W%1").arg(i + 1, 6, 10, QLatin1Char('0')));
                  }});
    add("restore while another restore holds the data folder, and two restores in one second",
        Fault{.cause =
                  [](Rig& rig) {
                      const QString copy = copyOutside(rig, "cadangan.mdb");
                      {
                          // What a restore under way holds.
                          const DataFolderLock other(rig.folder(), DataFolderLock::Kind::Exclusive);
                          QVERIFY(other.held());
                          const AdminProgram::Run refused = rig.tool({"restore", copy});
                          QVERIFY2(refused.err.contains("pemulihan lain") && refused.err.contains("sedang berjalan"),
                                   qPrintable(refused.err));
                      }
                      const AdminProgram program(rig.folder());
                      std::unique_ptr<QProcess> first = program.start({"restore", copy});
                      std::unique_ptr<QProcess> second = program.start({"restore", copy});
                      // How the two fall together is not fixed: one may be refused, or both may
                      // succeed one after the other. Either is right, as long as a failure gives
                      // the other restore as its reason.
                      for (QProcess* run : {first.get(), second.get()}) {
                          const AdminProgram::Run done = rig.record(AdminProgram::finish(*run));
                          QVERIFY2(done.code == 0 || done.err.contains("pemulihan lain"), qPrintable(done.err));
                      }
                      // And one right after the other.
                      rig.tool({"restore", copy});
                      rig.tool({"restore", copy});
                  },
              .told = "DIKLAT.mdb dipulihkan dari",
              .exitCode = 0,
              .afterwards =
                  [](Rig& rig) {
                      const QStringList aside = filesLike(rig.folder(), "DIKLAT-sebelum-pulih-*.mdb");
                      // At least one of the two restores started together went through, and so did
                      // the two in a row, which gives three files set aside, or four when both of
                      // the first pair succeeded. Fewer would mean that one restore overwrote the
                      // file another had kept.
                      QVERIFY2(aside.size() >= 3, qPrintable(aside.join(' ')));
                      for (const AdminProgram::Run& run : rig.toolRuns())
                          QVERIFY2(!run.err.contains("tidak dapat disimpan sebagai"), qPrintable(run.err));
                  }});

    // The formula language and the layouts.
    add("crbukti.rpt selecting through True and True ... of 100,000 terms",
        Fault{.setUp =
                  [](Rig& rig) {
                      // The terms need no record at all, so this selection might be reduced to
                      // True before the report runs, and that step must cope with the length just
                      // as the evaluation does.
                      editLayout(rig, "crbukti.rpt", "selection \"\"",
                                 "selection \"" + QStringList(100000, "True").join(" and ") + "\"");
                  },
              .cause =
                  [](Rig& rig) {
                      rig.tool({"report", "crbukti", "--pdf", rig.folder() + "x.pdf"});
                  },
              .told = "2 data, 1 halaman",
              .exitCode = 0});
    add("crbukti.rpt selecting through False or False ... or a NIP, of 100,000 terms",
        Fault{.setUp =
                  [](Rig& rig) {
                      // The 99,999 terms that are False decide nothing, and the last one picks a
                      // single participant. The chain has to be followed to its end: stopping
                      // early would give no record, or both.
                      editLayout(rig, "crbukti.rpt", "selection \"\"",
                                 "selection \"" + QStringList(99999, "False").join(" or ") +
                                     " or {Tdnp.NIP} = \"\"10002\"\"\"");
                  },
              .cause =
                  [](Rig& rig) {
                      rig.tool({"report", "crbukti", "--pdf", rig.folder() + "x.pdf"});
                  },
              .told = "1 data, 1 halaman",
              .exitCode = 0});
    add("diklat-admin reports facing a layout it may neither read nor replace",
        Fault{.cause =
                  [](Rig& rig) {
                      // The permissions are taken away before the folder is made read-only,
                      // because afterwards this thread may no longer have the right to change
                      // them. Root could read the file even so, which is why the user nobody of
                      // ReadOnlyFolder is needed for this case.
                      QVERIFY(QFile::setPermissions(rig.layout("spp.rpt"), {}));
                      const ReadOnlyFolder readOnly(rig.folder());
                      QCOMPARE(adminHere(rig, {"reports"}), 1);
                  },
              .told = "spp.rpt tidak dapat ditulis: tidak ada izin",
              .afterwards =
                  [](Rig& rig) {
                      // The word "writable" comes from Qt's own English error texts; the
                      // administrator must get the reason in the language of the tool. The file
                      // then gets its rights back.
                      QVERIFY2(!rig.said().join("").contains("writable"), qPrintable(rig.said().join("")));
                      QFile::setPermissions(rig.layout("spp.rpt"), QFile::ReadOwner | QFile::WriteOwner);
                  }});

    // A server that stops answering, is slow to commit, or takes a text it cannot store.
    add("frmbarudnp: SIMPAN while the server's processes are stopped (SIGSTOP), Batal, then SIMPAN again",
        Fault{.folder = Rig::Folder::OnServer,
              .cause =
                  [](Rig& rig) {
                      rig.startProgram();
                      // Both windows are opened before the server is stopped, as opening one needs
                      // its answer. The units are there so that a move in a second window can be
                      // tried during the wait.
                      rig.choose("unit");
                      rig.choose("dnp");
                      rig.click("frmdnp", "cmdtambah");
                      rig.type("frmbarudnp", "txtnip", "20001");
                      rig.type("frmbarudnp", "txtnama", "Dewi");
                      StoppedServer stopped;
                      QVERIFY(stopped.any());
                      auto* units = qobject_cast<BrowseWindow*>(rig.window("frmunit"));
                      qint64 shownAfter = -1;
                      const auto clerk = pressBatalWhenAsked(shownAfter, [&rig] {
                          // Meanwhile the clerk works on: another window moves, a box takes keys, and
                          // the window that waits ignores its own TUTUP.
                          rig.click("frmunit", "Command2");
                          rig.type("frmdnp", "txtalamat", "Jl. Dahlia 4");
                          rig.click("frmbarudnp", "cmdtutup");
                      });
                      // This call does not return until the wait is over, so whatever the clerk
                      // does meanwhile happens inside it, from the timer. The timer therefore has
                      // to exist before the click.
                      rig.click("frmbarudnp", "cmdsimpan");
                      QVERIFY2(shownAfter >= 900, qPrintable(QString::number(shownAfter)));
                      // Rows count from 0, so 1 is the second unit: the move made during the wait
                      // took effect. The keys typed into frmdnp arrived as well, and frmbarudnp is
                      // still open although its TUTUP was pressed.
                      QCOMPARE(units->recordSource().currentRow(), 1);
                      QCOMPARE(rig.text("frmdnp", "txtalamat"), QStringLiteral("Jl. Dahlia 4"));
                      QVERIFY(rig.window("frmbarudnp")->isVisible());
                      QCOMPARE(rig.text("frmbarudnp", "txtnip"), QStringLiteral("20001"));
                      QCOMPARE(rig.text("frmbarudnp", "txtnama"), QStringLiteral("Dewi"));
                      // The stopped process goes on and finds its client gone: nothing of it stays.
                      stopped.resumeUntilOneEnds();
                      // Batal promised that nothing was stored, so the processes are let go and
                      // the table is read only after one of them has ended. Reading earlier could
                      // miss an INSERT that was still about to be carried out.
                      QCOMPARE(rig.serverCount("Tdnp", "20001"), 0);
                      rig.answerNext(MessageAnswer::No);
                      rig.click("frmbarudnp", "cmdsimpan");
                      QCOMPARE(rig.messages().last(), QStringLiteral("Masih ada data baru?"));
                  },
              .told = "Tidak ada yang tersimpan",
              .afterwards =
                  [](Rig& rig) {
                      QVERIFY2(rig.messages().first().contains("dihentikan"), qPrintable(rig.messages().first()));
                      QCOMPARE(rig.serverCount("Tdnp", "20001"), 1);
                  }});
    add("File DNP against a server that takes the connection and never answers, Batal",
        Fault{.folder = Rig::Folder::OnServer,
              .setUp = [](Rig& rig) { rig.useSilentServer(); },
              .cause =
                  [](Rig& rig) {
                      rig.startProgram();
                      qint64 shownAfter = -1;
                      // While the connection is being waited for, the main menu must still work:
                      // the item "program" opens frmabot, which has to be visible at the end. The
                      // window frmdnp must not exist, as it has no data to show.
                      const auto clerk = pressBatalWhenAsked(shownAfter, [&rig] { rig.choose("program"); });
                      rig.choose("dnp");
                      QVERIFY2(shownAfter >= 900, qPrintable(QString::number(shownAfter)));
                  },
              .told = "dihentikan (Batal), sehingga gagal tersambung",
              .afterwards =
                  [](Rig& rig) {
                      QVERIFY(!rig.window("frmdnp"));
                      QVERIFY(rig.window("frmabot")->isVisible());
                  }});
    add("frmbarudnp: SIMPAN while the server is slow to commit, Batal, told it was stored, SIMPAN again",
        Fault{.folder = Rig::Folder::OnServer,
              .setUp =
                  [](Rig& rig) {
                      // A check at the commit that takes three seconds.
                      rig.data().exec("CREATE FUNCTION lambat() RETURNS trigger LANGUAGE plpgsql AS "
                                      "$$ BEGIN PERFORM pg_sleep(3); RETURN NULL; END $$");
                      // A deferred constraint trigger runs at the COMMIT and not at the INSERT.
                      // The INSERT is therefore answered at once, and the three seconds fall into
                      // the commit, the one moment in which a client that stops waiting cannot
                      // know whether its record was stored.
                      rig.data().exec("CREATE CONSTRAINT TRIGGER lambat AFTER INSERT ON \"Tdnp\" DEFERRABLE "
                                      "INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION lambat()");
                  },
              .cause =
                  [](Rig& rig) {
                      rig.startProgram();
                      rig.choose("dnp");
                      rig.click("frmdnp", "cmdtambah");
                      rig.type("frmbarudnp", "txtnip", "20002");
                      rig.type("frmbarudnp", "txtnama", "Eka");
                      qint64 shownAfter = -1;
                      // The three seconds are longer than the second it takes until the dialog
                      // appears, so Batal is pressed while the commit is under way. No steps are
                      // given for the time before.
                      const auto clerk = pressBatalWhenAsked(shownAfter);
                      rig.click("frmbarudnp", "cmdsimpan");
                      QVERIFY2(rig.messages().join('\n').contains("Belum dapat dipastikan"),
                               qPrintable(rig.messages().join('\n')));
                      QCOMPARE(rig.text("frmbarudnp", "txtnama"), QStringLiteral("Eka"));
                      // Told afterwards, once the server has finished.
                      QTRY_VERIFY_WITH_TIMEOUT(rig.messages().join('\n').contains("ternyata sudah tersimpan"), 60000);
                      // The clerk has been told by now that the record is stored, and SIMPAN is
                      // pressed again with the same boxes. It has to end like a normal save, and
                      // the server must hold the NIP once, not twice.
                      rig.answerNext(MessageAnswer::No);
                      rig.click("frmbarudnp", "cmdsimpan");
                      QCOMPARE(rig.messages().last(), QStringLiteral("Masih ada data baru?"));
                  },
              .told = "NIP 20002",
              .afterwards = [](Rig& rig) { QCOMPARE(rig.serverCount("Tdnp", "20002"), 1); }});
    add("frmeditdnp: SIMPAN of a change while the server is slow to commit, Batal",
        Fault{.folder = Rig::Folder::OnServer,
              .setUp =
                  [](Rig& rig) {
                      rig.data().exec("CREATE FUNCTION lambat() RETURNS trigger LANGUAGE plpgsql AS "
                                      "$$ BEGIN PERFORM pg_sleep(3); RETURN NULL; END $$");
                      // The same delay as in the case before, but set off by an UPDATE, since a
                      // changed record goes another way than a new one. The boxes must keep what
                      // was typed, because nobody knows yet whether it was stored.
                      rig.data().exec("CREATE CONSTRAINT TRIGGER lambat AFTER UPDATE ON \"Tdnp\" DEFERRABLE "
                                      "INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION lambat()");
                  },
              .cause =
                  [](Rig& rig) {
                      rig.startProgram();
                      rig.choose("dnp");
                      rig.click("frmdnp", "cmdedit");
                      rig.type("frmeditdnp", "txtnip", "10002", true);
                      rig.type("frmeditdnp", "txtnama", "Budi Santoso");
                      qint64 shownAfter = -1;
                      const auto clerk = pressBatalWhenAsked(shownAfter);
                      rig.click("frmeditdnp", "cmdsimpan");
                      QCOMPARE(rig.text("frmeditdnp", "txtnama"), QStringLiteral("Budi Santoso"));
                  },
              .told = "Belum dapat dipastikan apakah perubahan ini sudah tersimpan",
              .afterwards =
                  [](Rig& rig) {
                      // The server finishes the commit it was asked for: the change is there, once.
                      QTRY_VERIFY_WITH_TIMEOUT(rig.data().rows("Tdnp").value(1).value(2) == "Budi Santoso", 60000);
                      QCOMPARE(rig.data().count("Tdnp"), 2);
                  }});
    add("frmdnp: the last record while the server holds back the rest of the table, then lets it go",
        Fault{.folder = Rig::Folder::OnServer,
              .setUp =
                  [](Rig& rig) {
                      // With 300,000 records the window can show its first ones while the rest is
                      // still being fetched, and that leaves time to hold the server in the
                      // middle. The last of them is N300000.
                      rig.data().exec("INSERT INTO \"Tdnp\" (\"NIP\", \"Nama_Peserta\") SELECT 'N' || i, 'Nama ' "
                                      "|| i FROM generate_series(1, 300000) AS i");
                  },
              .cause =
                  [](Rig& rig) {
                      rig.startProgram();
                      rig.choose("dnp");
                      StoppedServer held("FETCH%");
                      // On a quick machine the whole table may have arrived already, and then no
                      // session has a FETCH as its last statement. The fault cannot be caused in
                      // that case, which is a reason to skip.
                      if (!held.any()) {
                          rig.cannot(QStringLiteral("the whole table was read before the test could hold it"));
                          return;
                      }
                      // The clerk waits for the rest a while, then the server goes on.
                      auto waited = std::make_shared<QElapsedTimer>();
                      waited->start();
                      // Both conditions are needed: the dialog must have appeared, and at least
                      // 1.5 seconds must have passed, so that the clerk really waited. `held` is
                      // declared before this timer and so outlives it. Nobody presses Batal here,
                      // so the move must go on to the last record by itself.
                      const auto server = ServerWaits::meanwhile([&held, waited] {
                          if (!ServerWaits::dialog() || waited->elapsed() < 1500)
                              return false;
                          held.resume();
                          return true;
                      });
                      rig.click("frmdnp", "Command3");
                      QCOMPARE(rig.text("frmdnp", "txtnip"), QStringLiteral("N300000"));
                  },
              .afterwards = [](Rig& rig) { QVERIFY(rig.window("frmdnp")->isVisible()); }});
    add("frmbarudnp: a name with a NUL pasted into NAMA, SIMPAN on the server",
        Fault{.folder = Rig::Folder::OnServer,
              .cause =
                  [](Rig& rig) {
                      rig.startProgram();
                      rig.choose("dnp");
                      rig.click("frmdnp", "cmdtambah");
                      rig.type("frmbarudnp", "txtnip", "20003");
                      // The length is given because the text would otherwise end at the NUL: 3 + 1
                      // + 4 = 8 characters. It is pasted from the clipboard, as no key on a
                      // keyboard types this character.
                      QApplication::clipboard()->setText(QString::fromUtf8("Ani\0Budi", 8));
                      QWidget* name = ClerkInput::focusToTypeOver(rig.box("frmbarudnp", "txtnama"));
                      QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
                      // The box must still hold all eight characters, or the case would save an
                      // ordinary name. PostgreSQL cannot store a NUL in a text, so the program has
                      // to find it before sending and name the box it is in.
                      QCOMPARE(rig.text("frmbarudnp", "txtnama").size(), 8);
                      rig.click("frmbarudnp", "cmdsimpan");
                  },
              .told = "Kotak NAMA berisi karakter NUL",
              .afterwards =
                  [](Rig& rig) {
                      QCOMPARE(rig.serverCount("Tdnp", "20003"), 0);
                      QCOMPARE(rig.serverCount("Tdnp", "Ani"), 0);
                      QVERIFY(rig.window("frmbarudnp")->isVisible());
                      QCOMPARE(rig.text("frmbarudnp", "txtnama"), QString::fromUtf8("Ani\0Budi", 8));
                  }});
}

// NOLINTEND(clang-analyzer-cplusplus.NewDeleteLeaks)

void TestFaults::endsCleanlyKeepingEverything() {
    QFETCH(int, fault);
    // The index comes from a row added together with its fault, so at() finds it; an index out of
    // range would throw and not read beyond the list.
    run(faults().at(size_t(fault)));
}

void TestFaults::run(const Fault& fault) {
    // This comes before the rig, because the constructor of a rig on the server already works with
    // the server.
    DIKLAT_NEED_SERVER_FOR(fault.folder == Rig::Folder::OnServer);
    Rig rig(fault.folder);
    // setUp comes before the snapshot, so what it changes counts as the stored state and not as
    // damage. The disk is filled after setUp, which may still need room for its files, and before
    // the cause, which must find none.
    if (fault.setUp)
        fault.setUp(rig);
    if (rig.disk()) {
        qInfo("full disk through %s", qPrintable(rig.disk()->how()));
        rig.disk()->fill();
    }
    rig.keepWhatIsStored();
    fault.cause(rig);
    // A failed QVERIFY leaves only the function it stands in, so a failure inside a step or a
    // helper does not end this one. Without this test the checks below would add failures that
    // follow from the first.
    if (QTest::currentTestFailed())
        return;
    // A case that could not cause its fault has stopped halfway, so its state says nothing; the
    // reason appears as a skip in the result. A failure counts first, which is why it is tested
    // above.
    if (!rig.cannotReason().isEmpty())
        QSKIP(qPrintable(rig.cannotReason()));

    // The program is still running, with what the clerk typed; or the tool ended by itself.
    QStringList told = rig.messages() + rig.said();
    // The main window must be visible, and the typed input must be in a window that is open. A box
    // that still held its text in a closed window would be of no use to the clerk, so the window
    // is checked before the text.
    if (rig.usesProgram()) {
        QVERIFY(rig.window(QStringLiteral("frmutama"))->isVisible());
        for (const Rig::Unsaved& typed : rig.unsaved()) {
            QVERIFY2(rig.window(typed.window) && rig.window(typed.window)->isVisible(), qPrintable(typed.window));
            QCOMPARE(rig.text(typed.window, typed.box), typed.text);
        }
    }
    if (!rig.toolRuns().isEmpty()) {
        // Only the last run is compared with the row; a case with several runs checks the earlier
        // ones itself. `finished` is false for a tool that hung, and a crash is a failure even
        // when the data came through it unharmed.
        const AdminProgram::Run& run = rig.toolRuns().last();
        QVERIFY2(run.finished && !run.crashed, qPrintable(run.err.left(2000)));
        QCOMPARE(run.code, fault.exitCode);
        told << run.out << run.err;
    }
    // One part of the message is enough, so a change of the wording around it does not break the
    // row. Messages, errors caught in this process and the output of the last tool run are
    // searched together; in a failure at most 3,000 characters of them are shown.
    if (!fault.told.isEmpty())
        QVERIFY2(told.join(QLatin1Char('\n')).contains(fault.told),
                 qPrintable(told.join(QLatin1Char('\n')).left(3000)));

    // Every database in the data folder is sound, and what was stored is stored.
    for (const QString& name : QDir(rig.folder()).entryList({QStringLiteral("*.mdb")}, QDir::Files)) {
        // The files directly in the data folder are looked at, including those set aside by a
        // restore or an import; copies in its backup folder are left to the cases about them. An
        // Access file passes through without a check, as it is no SQLite database, and a database
        // damaged on purpose must have kept its bytes.
        const QString path = rig.folder() + name;
        if (fault.damagedOnPurpose && path == rig.database())
            QCOMPARE(contents(path), rig.keptBytes());
        else if (TrainingDatabase::detectFormat(path) == TrainingDatabase::FileFormat::Sqlite)
            QCOMPARE(integrity(path), QStringLiteral("ok"));
    }
    // There is a snapshot when the last keepWhatIsStored() found an SQLite database. The tables
    // are compared one by one, so a failure shows the first one that differs; a table that is gone
    // gives no rows and differs as well, unless it was empty.
    if (rig.kept()) {
        QVERIFY(QFileInfo::exists(rig.database()));
        const QMap<QString, Rows> now = tablesOf(rig.database());
        for (auto table = rig.kept()->cbegin(); table != rig.kept()->cend(); ++table)
            QCOMPARE(now.value(table.key()), table.value());
    } else if (fault.folder == Rig::Folder::JetAtTarget) {
        // The office's Access file is where it was, or moved aside whole.
        const QStringList copies = QDir(rig.folder()).entryList({QStringLiteral("*.mdb")}, QDir::Files);
        // After an import that succeeded the snapshot is still empty, as it was taken while
        // DIKLAT.mdb was an Access file. Then one of the .mdb files, under whatever name, must
        // have exactly those bytes.
        QVERIFY(std::any_of(copies.cbegin(), copies.cend(),
                            [&rig](const QString& name) { return contents(rig.folder() + name) == rig.keptBytes(); }));
    }
    // Holds for every case, whether it imports or not: no unfinished file of an import may stay.
    // The case's own checks come last, when the general ones have passed.
    QCOMPARE(QDir(rig.folder()).entryList({QStringLiteral("DIKLAT.mdb.baru-*")}), QStringList());
    if (fault.afterwards)
        fault.afterwards(rig);
}

// The class with Q_OBJECT is declared in a .cpp file, so the code moc makes for it has to be
// included below it; the test would not link without that line.
QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
