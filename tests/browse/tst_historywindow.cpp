/*
 * Drives the history windows of a browse window by menu actions, mouse clicks and keys, and checks
 * the lists, the detail table and the stored records behind them. Each test runs between init()
 * and cleanup(), so it starts with a new data folder, a signed-in session, scripted answers to
 * questions and a registry of browse windows. A test opens a browse window through the registry,
 * gets the history from its grid menu with history() and reads the list back with column().
 * History rows come from real record writes or straight from addEntries(). Widgets are found by
 * object name, so these names must match the windows' own.
 */
#include "BoundGrid.h"
#include "BrowseWindow.h"
#include "BrowseWindowKind.h"
#include "DataSession.h"
#include "HistoryModel.h"
#include "HistoryWindow.h"
#include "RecordSource.h"
#include "RecordWrites.h"
#include "ScriptedMessageService.h"
#include "TestDataFolder.h"
#include "WindowRegistry.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

class TestHistoryWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void riwayatShowsTheCurrentRecordsChangesNewestFirst();
    void riwayatSemuaFiltersByDaysClerkAndKind();
    void aLongHistoryIsReadAPageAtATime();
    void kembalikanBringsBackADeletedParticipant();

private:
    // Null if what the registry opened is not a BrowseWindow, since qobject_cast checks the type.
    BrowseWindow* open(const BrowseWindowKind& kind) { return qobject_cast<BrowseWindow*>(windows_->open(kind.name)); }
    // Triggers the named action of the grid menu and waits until the history window is active;
    // null if it is not visible or does not become active in time.
    HistoryWindow* history(BrowseWindow* window, const char* action);
    // One column's texts from top to bottom, for the rows the model has loaded so far; rows still
    // to be fetched are missing from it.
    static QStringList column(HistoryWindow* history, int column);
    // Fixture entries of Tunit: clerk, day and kind, as the history holds them.
    void addEntries(const QList<std::tuple<QString, QDate, QString>>& entries);

    // Members are destroyed in reverse order, so the registry goes before the messages, session
    // and settings that its windows were made with.
    std::unique_ptr<TestDataFolder> data_;
    std::unique_ptr<DataSession> session_;
    std::unique_ptr<ScriptedMessageService> messages_;
    std::unique_ptr<WindowRegistry> windows_;
};

void TestHistoryWindow::init() {
    data_ = std::make_unique<TestDataFolder>();
    session_ = std::make_unique<DataSession>(data_->settings());
    // Writes made through the windows are expected under this name in the history's clerk column.
    session_->signInAs(QStringLiteral("andi"));
    messages_ = std::make_unique<ScriptedMessageService>();
    windows_ = std::make_unique<WindowRegistry>();
    // Built only when all four objects exist. The factories below copy it, so they do not depend
    // on this local after init() returns.
    const WindowContext context{data_->settings(), *session_, *messages_, *windows_};
    for (const BrowseWindowKind* kind : BrowseWindowKinds::all())
        windows_->add(kind->name, [context, kind] { return new BrowseWindow(*kind, context); });
}

void TestHistoryWindow::cleanup() {
    windows_->closeAll();
    // A deleteLater is carried out by the event loop, and none runs here. Delivering the deletions
    // by hand lets closed windows go while the registry and session still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    windows_.reset();
    session_.reset();
}

HistoryWindow* TestHistoryWindow::history(BrowseWindow* window, const char* action) {
    // The action's slots run inside trigger(), so the window can be looked for on the next line.
    window->gridMenu()->findChild<QAction*>(QString::fromLatin1(action))->trigger();
    auto* shown = window->findChild<HistoryWindow*>(QStringLiteral("frmriwayat"));
    if (!shown || !shown->isVisible())
        return nullptr;
    // The clerk types into it: it is the active window.
    shown->activateWindow();
    // Keyboard focus takes effect only in an active window, so the tests' setFocus() calls and key
    // presses rely on this wait.
    return QTest::qWaitForWindowActive(shown) ? shown : nullptr;
}

QStringList TestHistoryWindow::column(HistoryWindow* history, int column) {
    QStringList texts;
    for (int row = 0; row < history->model()->rowCount(); ++row)
        texts << history->model()->index(row, column).data().toString();
    return texts;
}

// Fills the history table alone; Tunit itself gets no records. Entries are numbered from 1 and the
// number serves as the key, so the third entry is listed as U3. The tests pass rising days, which
// makes the last entry the newest.
void TestHistoryWindow::addEntries(const QList<std::tuple<QString, QDate, QString>>& entries) {
    int number = 0;
    for (const auto& [clerk, day, kind] : entries) {
        ++number;
        // One arg() fills both places of %1: the first entry becomes Kode_Unit U1 with Nama_Unit
        // "Unit 1".
        const QString values = QStringLiteral("{\"Kode_Unit\": \"U%1\", \"Nama_Unit\": \"Unit %1\"}").arg(number);
        // An addition has no values before it and a deletion none after it, so "tambah" stores
        // null in sebelum and "hapus" null in sesudah. Any other kind stores the same values on
        // both sides.
        data_->exec(QStringLiteral("INSERT INTO diklat_riwayat (waktu, pengguna, tabel, data, jenis, sebelum, sesudah) "
                                   "VALUES ($1, $2, 'Tunit', $3, $4, $5, $6)"),
                    {day.toString(Qt::ISODate) + QStringLiteral(" 08:00:00"), clerk, number, kind,
                     kind == QLatin1String("tambah") ? QVariant() : QVariant(values),
                     kind == QLatin1String("hapus") ? QVariant() : QVariant(values)});
    }
}

void TestHistoryWindow::riwayatShowsTheCurrentRecordsChangesNewestFirst() {
    BrowseWindow* window = open(BrowseWindowKinds::units());
    RecordSource& units = window->recordSource();
    appendRecord(units, {{Tunit::Kode_Unit, QStringLiteral("U1")}, {Tunit::Nama_Unit, QStringLiteral("Umum")}});
    changeCurrent(units, {{Tunit::Nama_Unit, QStringLiteral("Bagian Umum")}});
    appendRecord(units, {{Tunit::Kode_Unit, QStringLiteral("U2")}, {Tunit::Nama_Unit, QStringLiteral("SDM")}});
    // Appending left U2 current; one step up makes U1 the record whose history is opened.
    QTest::mouseClick(window->findChild<QAbstractButton*>(QStringLiteral("cmdup")), Qt::LeftButton);

    HistoryWindow* shown = history(window, "mnuriwayat");
    QVERIFY(shown);
    QCOMPARE(shown->windowTitle(), QStringLiteral("Riwayat Data Unit Kode_Unit U1"));
    // Three changes were saved, but U2's addition belongs to another record, which leaves two rows
    // for U1.
    QCOMPARE(column(shown, 2), (QStringList{"Ubah", "Tambah"}));
    QCOMPARE(column(shown, 1), (QStringList{"andi", "andi"}));
    QCOMPARE(column(shown, 3), (QStringList{"U1", "U1"}));
    QVERIFY(column(shown, 0).first().startsWith(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))));
    // The newest is chosen, with the fields before and after it.
    auto* detail = shown->findChild<QTableWidget*>(QStringLiteral("lstrincian"));
    // Column 0 names the field, column 1 holds its value before the change and column 2 the value
    // after it.
    QCOMPARE(detail->rowCount(), 2);
    QCOMPARE(detail->item(1, 0)->text(), QStringLiteral("Nama_Unit"));
    QCOMPARE(detail->item(1, 1)->text(), QStringLiteral("Umum"));
    QCOMPARE(detail->item(1, 2)->text(), QStringLiteral("Bagian Umum"));
    // Bold marks a changed value: Nama_Unit went from Umum to Bagian Umum, while the field in row
    // 0 stayed the same.
    QVERIFY(detail->item(1, 2)->font().bold() && !detail->item(0, 2)->font().bold());
    QVERIFY(shown->findChild<QPushButton*>(QStringLiteral("cmdkembalikan"))->isEnabled());
    // An added record has nothing from before to bring back.
    auto* list = shown->findChild<QTableView*>(QStringLiteral("lstriwayat"));
    list->setFocus();
    // Down moves from the newest entry to row 1, the addition, and the detail table has to follow
    // the keyboard as well.
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentIndex().row(), 1);
    QCOMPARE(detail->item(1, 1)->text(), QString());
    QVERIFY(!shown->findChild<QPushButton*>(QStringLiteral("cmdkembalikan"))->isEnabled());
    // There are no filters for one record; TUTUP closes.
    QVERIFY(!shown->findChild<QComboBox*>(QStringLiteral("cbopengguna")));
    QTest::mouseClick(shown->findChild<QPushButton*>(QStringLiteral("cmdtutup")), Qt::LeftButton);
    // The closed window remains a child of the browse window until its deferred deletion is
    // delivered; findChild() would still find it before that.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!window->findChild<HistoryWindow*>());
}

void TestHistoryWindow::riwayatSemuaFiltersByDaysClerkAndKind() {
    // Becomes U1 to U5 on five days in a row. The filters below narrow the list from five rows to
    // three, two and one, and clearing them brings back five.
    addEntries({{"andi", QDate(2026, 12, 1), "tambah"},
                {"budi", QDate(2026, 12, 2), "ubah"},
                {"budi", QDate(2026, 12, 3), "hapus"},
                {"citra", QDate(2026, 12, 4), "ubah"},
                {"andi", QDate(2026, 12, 5), "ubah"}});
    BrowseWindow* window = open(BrowseWindowKinds::units());
    HistoryWindow* shown = history(window, "mnuriwayatsemua");
    QVERIFY(shown);
    QCOMPARE(shown->windowTitle(), QStringLiteral("Riwayat Semua Data Unit"));
    QCOMPARE(column(shown, 3), (QStringList{"U5", "U4", "U3", "U2", "U1"}));

    // The clerk ticks the days, types them as they write them, and picks from the lists by keyboard.
    auto* since = shown->findChild<QDateEdit*>(QStringLiteral("dtsejak"));
    auto* until = shown->findChild<QDateEdit*>(QStringLiteral("dtsampai"));
    QTest::mouseClick(shown->findChild<QCheckBox*>(QStringLiteral("chksejak")), Qt::LeftButton);
    since->setFocus();
    // Typed with its slashes here and as bare digits in the other box; both ways have to give the
    // intended day.
    QTest::keyClicks(since, QStringLiteral("02/12/2026"));
    // A day typed is a day meant: its box ticks itself.
    until->setFocus();
    QTest::keyClicks(until, QStringLiteral("04122026"));
    QVERIFY(shown->findChild<QCheckBox*>(QStringLiteral("chksejak"))->isChecked());
    // This box was never clicked, so only the typing can have ticked it.
    QVERIFY(shown->findChild<QCheckBox*>(QStringLiteral("chksampai"))->isChecked());
    auto* show = shown->findChild<QPushButton*>(QStringLiteral("cmdtampilkan"));
    QTest::mouseClick(show, Qt::LeftButton);
    // Both end days count: 2 to 4 December keeps U2, U3 and U4.
    QCOMPARE(column(shown, 3), (QStringList{"U4", "U3", "U2"}));

    auto* clerk = shown->findChild<QComboBox*>(QStringLiteral("cbopengguna"));
    // The entry for no filter, then andi, budi and citra, each listed once although andi and budi
    // have two entries.
    QCOMPARE(clerk->count(), 4);
    clerk->setFocus();
    QTest::keyClicks(clerk, QStringLiteral("b"));
    QCOMPARE(clerk->currentText(), QStringLiteral("budi"));
    QTest::mouseClick(show, Qt::LeftButton);
    // The filters add up: the days still hold, and within them budi has only U2 and U3.
    QCOMPARE(column(shown, 3), (QStringList{"U3", "U2"}));

    auto* kind = shown->findChild<QComboBox*>(QStringLiteral("cbojenis"));
    kind->setFocus();
    QTest::keyClicks(kind, QStringLiteral("h"));
    QCOMPARE(kind->currentText(), QStringLiteral("Hapus"));
    QTest::mouseClick(show, Qt::LeftButton);
    QCOMPARE(column(shown, 3), QStringList{"U3"});
    QCOMPARE(column(shown, 2), QStringList{"Hapus"});

    // Days are a filter only while ticked.
    QTest::mouseClick(shown->findChild<QCheckBox*>(QStringLiteral("chksejak")), Qt::LeftButton);
    QTest::mouseClick(shown->findChild<QCheckBox*>(QStringLiteral("chksampai")), Qt::LeftButton);
    // Index 0 is the entry that filters nothing, in this list and in the list of kinds.
    clerk->setCurrentIndex(0);
    kind->setCurrentIndex(0);
    QTest::mouseClick(show, Qt::LeftButton);
    QCOMPARE(column(shown, 3).size(), 5);
    QVERIFY(messages_->messages.isEmpty());
}

void TestHistoryWindow::aLongHistoryIsReadAPageAtATime() {
    QList<std::tuple<QString, QDate, QString>> entries;
    // Two full pages and 50 entries more, so the last fetch brings a page that is only partly
    // filled.
    for (int i = 0; i < HistoryModel::pageSize * 2 + 50; ++i)
        entries.append({QStringLiteral("andi"), QDate(2026, 1, 1).addDays(i), QStringLiteral("ubah")});
    addEntries(entries);
    BrowseWindow* window = open(BrowseWindowKinds::units());
    HistoryWindow* shown = history(window, "mnuriwayatsemua");
    QVERIFY(shown);
    QCOMPARE(shown->model()->rowCount(), HistoryModel::pageSize);
    auto* list = shown->findChild<QTableView*>(QStringLiteral("lstriwayat"));
    // Scrolling to the end brings the next page, until there is no more.
    list->setFocus();
    // Ctrl+End goes to the last row loaded so far, and reaching it makes the view ask for more.
    // The limit of ten presses ends the loop even if the model never stops reporting more rows.
    for (int presses = 0; presses < 10 && shown->model()->canFetchMore({}); ++presses) {
        QTest::keyClick(list, Qt::Key_End, Qt::ControlModifier);
        QCoreApplication::processEvents();
    }
    QTRY_COMPARE(shown->model()->rowCount(), HistoryModel::pageSize * 2 + 50);
    const QStringList keys = column(shown, 3);
    QCOMPARE(keys.first(), QStringLiteral("U%1").arg(HistoryModel::pageSize * 2 + 50));
    QCOMPARE(keys.last(), QStringLiteral("U1"));
    // A set drops duplicates, so equal sizes show that no entry was read twice where one page
    // meets the next.
    QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
}

void TestHistoryWindow::kembalikanBringsBackADeletedParticipant() {
    BrowseWindow* window = open(BrowseWindowKinds::participants());
    RecordSource& participants = window->recordSource();
    appendRecord(participants, {{Tdnp::NIP, QStringLiteral("10001")}, {Tdnp::Nama_Peserta, QStringLiteral("Ani")}});
    appendRecord(participants, {{Tdnp::NIP, QStringLiteral("10002")},
                                {Tdnp::Nama_Peserta, QStringLiteral("Budi")},
                                {Tdnp::Tanggal_Lahir, QStringLiteral("1980-02-29")},
                                {Tdnp::Alamat, QStringLiteral("Jl. Melati 5")}});
    // Taken before the deletion, while the second participant is still current, to compare with
    // the restored record.
    const RecordValues original = participants.currentValues();
    // A stray HAPUS, answered Yes.
    messages_->answerNext(MessageAnswer::Yes);
    QTest::mouseClick(window->findChild<QAbstractButton*>(QStringLiteral("cmdhapus")), Qt::LeftButton);
    QCOMPARE(participants.recordCount(), 1);

    HistoryWindow* shown = history(window, "mnuriwayatsemua");
    QVERIFY(shown);
    // The deletion is the newest entry, so it is on top and already chosen when the window opens;
    // the button below acts on it without a row being selected first.
    QCOMPARE(column(shown, 2).first(), QStringLiteral("Hapus"));
    QCOMPARE(column(shown, 3).first(), QStringLiteral("10002"));
    messages_->answerNext(MessageAnswer::Yes);
    QTest::mouseClick(shown->findChild<QPushButton*>(QStringLiteral("cmdkembalikan")), Qt::LeftButton);
    QVERIFY2(messages_->last().text.startsWith(QStringLiteral("Kembalikan data yang dihapus pada ")),
             qPrintable(messages_->last().text));
    // One question for the deletion and one for bringing the record back.
    QCOMPARE(messages_->messages.size(), 2);

    // Back as it was, and the browse window shows it.
    QCOMPARE(participants.recordCount(), 2);
    QVERIFY(participants.hasCurrent());
    QCOMPARE(participants.currentValues(), original);
    // Read from the stored table, not from the record source, so the address is known to have been
    // saved.
    QCOMPARE(data_->rows(QStringLiteral("Tdnp")).last().at(Tdnp::Alamat), QStringLiteral("Jl. Melati 5"));
    // The bringing back is a change of its own in the history.
    QCOMPARE(column(shown, 2).first(), QStringLiteral("Tambah"));
    QVERIFY2(column(shown, 4).first().startsWith(QStringLiteral("dikembalikan dari riwayat nomor ")),
             qPrintable(column(shown, 4).first()));
    QCOMPARE(column(shown, 1).first(), QStringLiteral("andi"));
    QCOMPARE(messages_->notices.size(), 1);

    // Answered No, nothing comes back.
    auto* list = shown->findChild<QTableView*>(QStringLiteral("lstriwayat"));
    // The restoring added a row on top, which moved the deletion from row 0 to row 1.
    list->selectRow(1);
    messages_->answerNext(MessageAnswer::No);
    QTest::mouseClick(shown->findChild<QPushButton*>(QStringLiteral("cmdkembalikan")), Qt::LeftButton);
    QCOMPARE(participants.recordCount(), 2);
}

QTEST_MAIN(TestHistoryWindow)
#include "tst_historywindow.moc"
