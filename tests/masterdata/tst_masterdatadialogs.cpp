/*
 * Drives the add and edit dialogs of two master tables with simulated keys and clicks, then
 * compares the stored rows, the record source's position, the focus and the messages with what is
 * expected. Each case runs once per table, because a global data row selects the Family it works
 * on. A case builds its own Desk, which fills a data folder, registers the windows and opens a
 * dialog; its helpers then act on the dialog opened last. Dialog, browse window and test share one
 * record source, so its current record decides what a write-back touches. A scripted message
 * service records the messages and supplies the answers.
 */
#include "DataSession.h"
#include "DiklatWindow.h"
#include "MasterDataDialog.h"
#include "MasterDataDialogKinds.h"
#include "RecordSource.h"
#include "Schema.h"
#include "ScriptedMessageService.h"
#include "StubBrowseWindow.h"
#include "TestDataFolder.h"
#include "Twips.h"
#include "WindowContext.h"
#include "WindowRegistry.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>

namespace {
// The two tables every case runs against, with the names and texts their dialogs must carry.
struct Family {
    // Also pasted unquoted into the SQL of refusedWritesAreReported, so it must stay a plain
    // identifier.
    QString table;
    // Not owned: it points at the object the Schema accessor refers to, which has to live as long
    // as the static table below.
    const TableSchema* schema;
    // Key for DataSession::shared. The browse window stub gets the same key, so it and the test
    // look at the same table.
    SharedSource shared;
    QString browse;
    QString add;
    QString edit;
    QString addCaption;
    QString editCaption;
    // The box names are kept per dialog because the Tmateri pair differs: txtmateri when adding,
    // txtunit when editing.
    QString addNameBox;
    QString editNameBox;
    QString codeLabel;
    QString nameLabel;
    // Both sizes are in twips and go through Twips::size before they are compared with a window's
    // size.
    QSize addTwips;
    QSize editTwips;
};

// The index is not checked and must be one that initTestCase_data supplies, 0 or 1. The array is
// static, so the reference a Desk keeps stays valid until the program ends.
const Family& family(int index) {
    static const Family families[] = {
        {QStringLiteral("Tmateri"), &Schema::tmateri(), SharedSource::Materials, QStringLiteral("frmmateri"),
         QStringLiteral("frmadd"), QStringLiteral("frmedit"), QStringLiteral("INPUT MATERI"),
         QStringLiteral("EDIT MATERI"), QStringLiteral("txtmateri"), QStringLiteral("txtunit"),
         QStringLiteral("KODE MATERI"), QStringLiteral("MATERI"), QSize(3735, 2220), QSize(3810, 1995)},
        {QStringLiteral("Tunit"), &Schema::tunit(), SharedSource::Units, QStringLiteral("frmunit"),
         QStringLiteral("frmaddunit"), QStringLiteral("frmeditunit"), QStringLiteral("INPUT UNIT"),
         QStringLiteral("EDIT "), QStringLiteral("txtunit"), QStringLiteral("txtunit"), QStringLiteral("KODE UNIT"),
         QStringLiteral("NAMA UNIT"), QSize(3855, 2010), QSize(3780, 2040)},
    };
    return families[index];
}

using Rows = QList<QStringList>;

// The quote in the third code tests that a lookup copes with one, and "K'" serves elsewhere as a
// prefix that must not match.
const QList<QVariantList> standardRows{{"A1", "Satu"}, {"B2", "Dua"}, {"K'3", "Tiga"}};

// Brings inserted values into the form fileRows returns. A null value becomes an empty string, and
// each row must hold at least two values, since columns 0 and 1 are read unchecked.
Rows asRows(const QList<QVariantList>& values) {
    Rows rows;
    for (const auto& row : values)
        rows << QStringList{row[0].toString(), row[1].toString()};
    return rows;
}

// One data folder, the browse window stub under its name and the four dialogs, for one case.
class Desk {
public:
    // An empty row list skips the insert, which is how the cases for an empty table are set up.
    Desk(const Family& family, const QList<QVariantList>& rows) : family_(family) {
        if (!rows.isEmpty())
            data.insert(family.table, rows);
        // Yes means there is more data, so a successful OK leaves the dialog open for further
        // checks unless a case queues another answer.
        messages.defaultAnswer = MessageAnswer::Yes;
        const QString browse = family.browse;
        const SharedSource shown = family.shared;
        // The factory runs after the constructor has returned, so it copies the name and the key.
        // It still reaches the session through this, so the Desk must stay where it was built.
        registry.add(browse, [this, browse, shown] { return new StubBrowseWindow(browse, session, shown); });
        MasterData::registerDialogs(context);
    }
    // Windows have to go before the session, messages and registry they work with. Closing may
    // only post a deletion, so the pending deletions are delivered here, while the members still
    // exist.
    ~Desk() {
        registry.closeAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Asks the session each time instead of keeping a reference, because a fresh source may take
    // the old one's place after the browse window closes. Some cases call it as a bare statement,
    // so that the source has been asked for before the dialog opens.
    RecordSource& source() { return session.shared(family_.shared); }
    // Null while no browse window is open, which the cases about closing it rely on.
    DiklatWindow* browseWindow() const { return registry.find(family_.browse); }
    // Reads through the data folder rather than the session, so a comparison shows what was stored
    // and not what the record source holds in memory.
    Rows fileRows() { return data.rows(family_.table); }

    // Remembers the window for the helpers below. Focus checks need an active window; if
    // activation times out there is only a warning, and a later focus comparison is likely to
    // fail.
    DiklatWindow* open(const QString& name) {
        window = registry.open(name);
        if (!QTest::qWaitForWindowActive(window))
            qWarning("the dialog did not become active");
        return window;
    }
    DiklatWindow* openAdd() { return open(family_.add); }
    DiklatWindow* openEdit() { return open(family_.edit); }

    // The code box has the same object name in all four dialogs. The window is not checked for
    // null, so a dialog must have been opened and must still exist.
    QLineEdit* code() const { return window->findChild<QLineEdit*>(QStringLiteral("txtkode")); }
    // The name box's object name varies, so the dialog itself is asked for it. The cast result is
    // used unchecked, so window must hold one of the four dialogs.
    QLineEdit* name() const { return qobject_cast<MasterDataDialog*>(window.data())->nameBox(); }
    QToolButton* button(const char* name) const { return window->findChild<QToolButton*>(QLatin1String(name)); }
    // Gives an empty string when nothing has the focus, so a comparison fails with a readable
    // value instead of a crash.
    QString focusName() const {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    }

    // Clears first because typed keys are added to the text already there. The keys go straight to
    // the box without moving the focus, and no Return follows, so no check or lookup starts. An
    // empty text just leaves the box empty.
    void type(QLineEdit* box, const QString& text) {
        box->clear();
        QTest::keyClicks(box, text);
    }
    // Return in the code box starts the duplicate check in an add dialog and the lookup in an edit
    // dialog.
    void enter(const QString& codeText) {
        type(code(), codeText);
        QTest::keyClick(code(), Qt::Key_Return);
    }
    // The question that follows a successful OK is answered by the scripted service, so no message
    // box holds up the click.
    void clickOk() { QTest::mouseClick(button("cmdok"), Qt::LeftButton); }
    // The clerk opens the browse window, which shows the shared table as it stands.
    DiklatWindow* openBrowseWindow() { return registry.open(family_.browse); }
    // The browse window must be open. Delivering the posted deletion at once destroys it before
    // the next step, as closedBrowseWindowIsLoadedAfresh verifies with a QPointer.
    void closeBrowseWindow() {
        browseWindow()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Both tests are needed: a closed dialog may already be destroyed, or may still exist but be
    // hidden.
    bool dialogOpen() const { return !window.isNull() && window->isVisible(); }

    // Declaration order matters from here on: the session is built from the data folder's
    // settings, and the context from the session, messages and registry. Destruction runs the
    // other way round.
    TestDataFolder data;
    DataSession session{data.settings()};
    ScriptedMessageService messages;
    WindowRegistry registry;
    WindowContext context{data.settings(), session, messages, registry};
    // Becomes null when the dialog is destroyed. Only open() sets it, so opening the browse window
    // leaves the helpers pointed at the dialog.
    QPointer<DiklatWindow> window;

private:
    const Family& family_;
};

// A failing QCOMPARE returns from this helper only; the case is marked as failed but its caller
// runs on. Callers pass the last message, so one must have been recorded.
void verifyQuestion(const Message& message) {
    QCOMPARE(message.text, QStringLiteral("Masih ada data baru?"));
    QCOMPARE(message.title, QStringLiteral("Perhatian"));
    QCOMPARE(message.icon, MessageIcon::None);
    QCOMPARE(message.buttons, MessageButtons::YesNo);
}

// The title is a parameter because the notices differ: the duplicate notice has an empty one,
// those of the edit dialog have PERHATIAN.
void verifyNotice(const Message& message, const QString& text, const QString& title) {
    QCOMPARE(message.text, text);
    QCOMPARE(message.title, title);
    QCOMPARE(message.icon, MessageIcon::Information);
    QCOMPARE(message.buttons, MessageButtons::Ok);
}
} // namespace

// Qt Test calls the private slots and feeds each one from the slot of the same name ending in
// _data. Slots without such a partner still run twice, once for each global row.
class TestMasterDataDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data();

    void controlsLayoutAndFocus_data();
    void controlsLayoutAndFocus();
    void duplicateCheck_data();
    void duplicateCheck();
    void append_data();
    void append();
    void lookupFinds_data();
    void lookupFinds();
    void lookupFindsNothing_data();
    void lookupFindsNothing();
    void writeBack_data();
    void writeBack();
    void okWithoutCurrentRecordWritesNothing_data();
    void okWithoutCurrentRecordWritesNothing();
    void moreDataQuestion_data();
    void moreDataQuestion();
    void closedBrowseWindowIsLoadedAfresh_data();
    void closedBrowseWindowIsLoadedAfresh();
    void editAfterBrowseWindowClosedNeedsNewLookup();
    void aSecondOkOnTheEmptiedBoxesWritesNothing();
    void refusedWritesAreReported_data();
    void refusedWritesAreReported();

private:
    const Family& current() const;
};

// Fills the global table, by which Qt Test repeats the cases. The numbers are positions in the
// array inside family(), so the two must change together.
void TestMasterDataDialogs::initTestCase_data() {
    QTest::addColumn<int>("familyIndex");
    QTest::newRow("materi") << 0;
    QTest::newRow("unit") << 1;
}

const Family& TestMasterDataDialogs::current() const {
    QFETCH_GLOBAL(int, familyIndex);
    return family(familyIndex);
}

void TestMasterDataDialogs::controlsLayoutAndFocus_data() {
    QTest::addColumn<bool>("edit");
    QTest::newRow("add") << false;
    QTest::newRow("edit") << true;
}

void TestMasterDataDialogs::controlsLayoutAndFocus() {
    QFETCH(bool, edit);
    const Family& f = current();
    Desk desk(f, standardRows);
    DiklatWindow* window = edit ? desk.openEdit() : desk.openAdd();
    QCOMPARE(window->objectName(), edit ? f.edit : f.add);
    QCOMPARE(window->windowTitle(), edit ? f.editCaption : f.addCaption);
    const QSize inner = edit ? f.editTwips : f.addTwips;
    QCOMPARE(window->size(), Twips::size(inner.width(), inner.height()));

    QLineEdit* code = desk.code();
    // Searched by its expected object name instead of through desk.name(), so that the name itself
    // is tested too.
    QLineEdit* name = window->findChild<QLineEdit*>(edit ? f.editNameBox : f.addNameBox);
    QVERIFY(code && name);
    QCOMPARE(window->findChildren<QLineEdit*>().size(), 2);
    QCOMPARE(code->size(), Twips::size(1335, 285));
    QCOMPARE(name->size(), Twips::size(2175, 285));
    QVERIFY(code->text().isEmpty() && name->text().isEmpty());
    // No length limit, not even QLineEdit's own of 32,767.
    for (QLineEdit* box : {code, name}) {
        box->setText(QString(40000, QLatin1Char('k')));
        QCOMPARE(box->text().size(), 40000);
        box->clear();
    }
    QVERIFY(code->y() < name->y());

    QStringList labels;
    for (const QLabel* label : window->findChildren<QLabel*>())
        labels << label->text();
    // Sorting makes the comparison independent of the order in which the labels were created. The
    // expected list is already in order: "KODE MATERI" comes before "MATERI", and "KODE UNIT"
    // before "NAMA UNIT".
    labels.sort();
    QCOMPARE(labels, QStringList({f.codeLabel, f.nameLabel}));
    const QLabel* codeLabel = window->findChild<QLabel*>(QStringLiteral("lblkode"));
    QCOMPARE(codeLabel->text(), f.codeLabel);
    QVERIFY(codeLabel->x() < code->x());

    QToolButton* ok = desk.button("cmdok");
    QToolButton* close = desk.button("cmdtutup");
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QCOMPARE(close->text(), QStringLiteral("TUTUP"));
    QVERIFY(!ok->icon().isNull() && ok->toolButtonStyle() == Qt::ToolButtonTextUnderIcon);
    QVERIFY(ok->isEnabled() && close->isEnabled());
    QCOMPARE(ok->size(), Twips::size(975, 615));
    QCOMPARE(close->size(), Twips::size(975, 615));
    QCOMPARE(ok->y(), close->y());
    // The buttons may touch but not overlap: OK's right edge must not pass the left edge of TUTUP.
    QVERIFY(ok->x() + ok->width() <= close->x());
    QVERIFY(ok->y() >= name->y() + name->height());
    QVERIFY(window->rect().contains(close->geometry()) && window->rect().contains(name->geometry()));

    // The entry begins in the code box; Tab goes round code, name, OK, TUTUP.
    QCOMPARE(desk.focusName(), QStringLiteral("txtkode"));
    QStringList order;
    // Each Tab goes to the widget that has the focus at that moment, so the fourth one must lead
    // from TUTUP back to the code box.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << desk.focusName();
    }
    QCOMPARE(order, QStringList({name->objectName(), "cmdok", "cmdtutup", "txtkode"}));

    QTest::mouseClick(close, Qt::LeftButton);
    // This reads a raw pointer to a window that was just closed. Event processing that delivers
    // deferred deletions must not come between the click and this line.
    QVERIFY(!window->isVisible());
    QVERIFY(!desk.registry.find(window->objectName()));
    QCOMPARE(desk.fileRows(), asRows(standardRows));
    QVERIFY(desk.messages.messages.isEmpty());
}

void TestMasterDataDialogs::duplicateCheck_data() {
    QTest::addColumn<QList<QVariantList>>("rows");
    QTest::addColumn<QString>("code");
    // Zero-based position the source must stand on after the check; -1 means that nothing was
    // found.
    QTest::addColumn<int>("foundRow");
    QTest::newRow("existing code") << standardRows << "B2" << 1;
    QTest::newRow("code of the first record") << standardRows << "A1" << 0;
    QTest::newRow("code holding a quote") << standardRows << "K'3" << 2;
    // The extra record is at position 3, and the source starts there. Expecting 1 proves that the
    // search begins at the top and stops at the first match.
    QTest::newRow("first of two equal codes") << (standardRows + QList<QVariantList>{{"B2", "Lagi"}}) << "B2" << 1;
    QTest::newRow("new code") << standardRows << "C9" << -1;
    // "K'" begins the stored code "K'3", but only a whole code counts as a match.
    QTest::newRow("first characters of a code") << standardRows << "K'" << -1;
    QTest::newRow("empty table") << QList<QVariantList>() << "A1" << -1;
}

void TestMasterDataDialogs::duplicateCheck() {
    QFETCH(QList<QVariantList>, rows);
    QFETCH(QString, code);
    QFETCH(int, foundRow);
    Desk desk(current(), rows);
    // Starts from the last record so that a search running only forward from the current one would
    // fail: with the standard rows it would start at 2 and miss B2 at 1.
    desk.source().moveLast();
    const int before = desk.source().currentRow();
    desk.openAdd();
    desk.type(desk.code(), code);
    // Typing alone checks nothing.
    QVERIFY(desk.messages.messages.isEmpty());
    QCOMPARE(desk.source().currentRow(), before);

    QTest::keyClick(desk.code(), Qt::Key_Return);
    QCOMPARE(desk.code()->text(), code);
    QCOMPARE(desk.source().currentRow(), foundRow);
    if (foundRow >= 0) {
        QCOMPARE(desk.messages.messages.size(), 1);
        verifyNotice(desk.messages.last(), QStringLiteral("Data Sudah ada"), QString());
        QCOMPARE(desk.focusName(), QStringLiteral("txtkode"));
    } else {
        // A new code passes silently: the focus moves on to the name box and the source is left
        // without a current record.
        QVERIFY(desk.messages.messages.isEmpty());
        QCOMPARE(desk.focusName(), desk.name()->objectName());
        QVERIFY(desk.source().eof());
    }
    QCOMPARE(desk.fileRows(), asRows(rows));
}

void TestMasterDataDialogs::append_data() {
    QTest::addColumn<QList<QVariantList>>("rows");
    QTest::addColumn<bool>("checkFirst");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    // Messages expected before the closing question, in the order they appear.
    QTest::addColumn<QStringList>("notices");
    QTest::newRow("without a check") << standardRows << false << "C9"
                                     << "Baru" << QStringList();
    QTest::newRow("after a check of a new code") << standardRows << true << "C9"
                                                 << "Baru" << QStringList();
    // The duplicate notice is a warning and not a bar: OK still stores a second record with code
    // A1.
    QTest::newRow("after Data Sudah ada") << standardRows << true << "A1"
                                          << "Lagi" << QStringList{QStringLiteral("Data Sudah ada")};
    // Empty boxes are accepted when adding, and a record of two empty texts is stored.
    QTest::newRow("both boxes empty") << standardRows << false << ""
                                      << "" << QStringList();
    // Blanks at either end and both kinds of quote must reach the file unchanged, so trimming or
    // careless quoting would show here.
    QTest::newRow("blanks and quotes as typed") << standardRows << false << " d'4 "
                                                << "Nama \"kutip\" " << QStringList();
    QTest::newRow("into an empty table") << QList<QVariantList>() << true << "A1"
                                         << "Satu" << QStringList();
}

void TestMasterDataDialogs::append() {
    QFETCH(QList<QVariantList>, rows);
    QFETCH(bool, checkFirst);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QStringList, notices);
    Desk desk(current(), rows);
    desk.openAdd();
    if (checkFirst)
        desk.enter(code);
    else
        desk.type(desk.code(), code);
    desk.type(desk.name(), name);
    desk.clickOk();

    // The new record comes last and becomes the current one. With the three standard rows that
    // gives a count of 4 and position 3; with an empty table, 1 and 0.
    const Rows expected = asRows(rows) << QStringList{code, name};
    QCOMPARE(desk.fileRows(), expected);
    RecordSource& source = desk.source();
    QCOMPARE(source.recordCount(), rows.size() + 1);
    QCOMPARE(source.currentRow(), rows.size());
    QCOMPARE(source.text(0), code);
    QVERIFY(desk.code()->text().isEmpty() && desk.name()->text().isEmpty());
    QCOMPARE(desk.messages.texts(), notices + QStringList{QStringLiteral("Masih ada data baru?")});
    verifyQuestion(desk.messages.last());
}

void TestMasterDataDialogs::lookupFinds_data() {
    QTest::addColumn<QList<QVariantList>>("rows");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("foundRow");
    QTest::addColumn<QString>("name");
    QTest::newRow("existing code") << standardRows << "B2" << 1 << "Dua";
    QTest::newRow("code of the first record") << standardRows << "A1" << 0 << "Satu";
    QTest::newRow("code holding a quote") << standardRows << "K'3" << 2 << "Tiga";
    QTest::newRow("first of two equal codes")
        << (standardRows + QList<QVariantList>{{"B2", "Lagi"}}) << "B2" << 1 << "Dua";
    // A null name in the table must appear as an empty box, not keep the text typed before the
    // lookup.
    QTest::newRow("stored name empty") << QList<QVariantList>{{"A1", QVariant()}} << "A1" << 0 << "";
}

void TestMasterDataDialogs::lookupFinds() {
    QFETCH(QList<QVariantList>, rows);
    QFETCH(QString, code);
    QFETCH(int, foundRow);
    QFETCH(QString, name);
    Desk desk(current(), rows);
    desk.source().moveLast();
    desk.openEdit();
    // Text left in the name box has to be replaced by the name of the record found.
    desk.type(desk.name(), QStringLiteral("sisa ketikan"));
    desk.enter(code);

    QVERIFY(desk.messages.messages.isEmpty());
    QCOMPARE(desk.source().currentRow(), foundRow);
    QCOMPARE(desk.code()->text(), desk.source().text(0));
    QCOMPARE(desk.code()->text(), code);
    QCOMPARE(desk.name()->text(), name);
    QCOMPARE(desk.focusName(), desk.name()->objectName());
}

void TestMasterDataDialogs::lookupFindsNothing_data() {
    QTest::addColumn<QList<QVariantList>>("rows");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("notice");
    // On an empty table even the notice is left out, which sets it apart from an unknown code.
    QTest::newRow("empty table: nothing happens") << QList<QVariantList>() << "A1" << false;
    QTest::newRow("unknown code") << standardRows << "C9" << true;
    QTest::newRow("first characters of a code") << standardRows << "K'" << true;
    // The lookup distinguishes letter case: "b2" does not find "B2".
    QTest::newRow("code in another letter case") << standardRows << "b2" << true;
}

void TestMasterDataDialogs::lookupFindsNothing() {
    QFETCH(QList<QVariantList>, rows);
    QFETCH(QString, code);
    QFETCH(bool, notice);
    Desk desk(current(), rows);
    desk.openEdit();
    desk.type(desk.name(), QStringLiteral("nama"));
    desk.type(desk.code(), code);
    QTest::keyClick(desk.code(), Qt::Key_Return);

    QCOMPARE(desk.code()->text(), code);
    // A failed lookup keeps both boxes as typed and the focus in the code box, but it still leaves
    // the source without a current record.
    QCOMPARE(desk.name()->text(), QStringLiteral("nama"));
    QCOMPARE(desk.focusName(), QStringLiteral("txtkode"));
    QCOMPARE(desk.source().currentRow(), -1);
    if (notice) {
        QCOMPARE(desk.messages.messages.size(), 1);
        verifyNotice(desk.messages.last(), QStringLiteral("Data Tidak Ada"), QStringLiteral("PERHATIAN"));
    } else {
        QVERIFY(desk.messages.messages.isEmpty());
    }
    QCOMPARE(desk.fileRows(), asRows(rows));
}

void TestMasterDataDialogs::writeBack_data() {
    QTest::addColumn<QString>("lookup");
    // Position the source is moved to before OK, or -1 to leave it alone. An empty lookup text
    // likewise skips the lookup.
    QTest::addColumn<int>("browseRow");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("writtenRow");
    QTest::newRow("name changed after a lookup") << "B2" << -1 << "B2"
                                                 << "Dua baru" << 1;
    // The new code is typed without Return, so no second lookup takes place and the record found
    // under B2 is the one rewritten.
    QTest::newRow("code changed before OK") << "B2" << -1 << "Z9"
                                            << "Zet" << 1;
    // Editing has no duplicate check on OK, so afterwards two records carry the code A1.
    QTest::newRow("code changed to one that exists") << "B2" << -1 << "A1"
                                                     << "Dua" << 1;
    QTest::newRow("both boxes emptied") << "K'3" << -1 << ""
                                        << "" << 2;
    QTest::newRow("no lookup: the browse window's current record") << "" << 2 << "X1"
                                                                   << "Eks" << 2;
    // The lookup stands on row 0, then the move goes to row 2. Row 2 is written, because the
    // source's current record counts and not the one looked up.
    QTest::newRow("browse window moved after the lookup") << "A1" << 2 << "X1"
                                                          << "Eks" << 2;
}

void TestMasterDataDialogs::writeBack() {
    QFETCH(QString, lookup);
    QFETCH(int, browseRow);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(int, writtenRow);
    Desk desk(current(), standardRows);
    desk.source();
    desk.openEdit();
    if (!lookup.isEmpty())
        desk.enter(lookup);
    // Moving the shared source directly has the effect of choosing another record in the browse
    // window.
    if (browseRow >= 0)
        desk.source().moveTo(browseRow);
    desk.type(desk.code(), code);
    desk.type(desk.name(), name);
    desk.clickOk();

    Rows expected = asRows(standardRows);
    expected[writtenRow] = QStringList{code, name};
    QCOMPARE(desk.fileRows(), expected);
    QCOMPARE(desk.source().currentRow(), writtenRow);
    QCOMPARE(desk.source().text(0), code);
    QVERIFY(desk.code()->text().isEmpty() && desk.name()->text().isEmpty());
    QCOMPARE(desk.messages.texts(), QStringList{QStringLiteral("Masih ada data baru?")});
    verifyQuestion(desk.messages.last());
}

void TestMasterDataDialogs::okWithoutCurrentRecordWritesNothing_data() {
    QTest::addColumn<QList<QVariantList>>("rows");
    QTest::addColumn<QString>("situation");
    QTest::newRow("after a lookup that found nothing") << standardRows << "unknown code";
    QTest::newRow("empty table") << QList<QVariantList>() << "empty";
    QTest::newRow("after a delete in the browse window") << standardRows << "delete";
}

void TestMasterDataDialogs::okWithoutCurrentRecordWritesNothing() {
    QFETCH(QList<QVariantList>, rows);
    QFETCH(QString, situation);
    Desk desk(current(), rows);
    desk.source();
    desk.openEdit();
    if (situation == QLatin1String("unknown code"))
        desk.enter(QStringLiteral("C9"));
    if (situation == QLatin1String("empty"))
        desk.enter(QStringLiteral("A1"));
    if (situation == QLatin1String("delete"))
        desk.source().deleteCurrent();
    // Taken after the situation is set up, so in the delete case the baseline is already one
    // record short.
    const Rows before = desk.fileRows();
    // Drops the notice of the failed lookup, so that the single message counted below comes from
    // OK.
    desk.messages.clear();
    desk.type(desk.code(), QStringLiteral("C9"));
    desk.type(desk.name(), QStringLiteral("Baru"));
    desk.clickOk();

    QCOMPARE(desk.fileRows(), before);
    // A refused OK must not cost the clerk the typed text.
    QCOMPARE(desk.code()->text(), QStringLiteral("C9"));
    QCOMPARE(desk.name()->text(), QStringLiteral("Baru"));
    QVERIFY(desk.dialogOpen());
    QCOMPARE(desk.messages.messages.size(), 1);
    verifyNotice(desk.messages.last(), MasterDataEditDialog::noCurrentRecordText(), QStringLiteral("PERHATIAN"));
}

void TestMasterDataDialogs::moreDataQuestion_data() {
    QTest::addColumn<bool>("edit");
    QTest::addColumn<bool>("yes");
    QTest::newRow("add, Yes") << false << true;
    QTest::newRow("add, No") << false << false;
    QTest::newRow("edit, Yes") << true << true;
    QTest::newRow("edit, No") << true << false;
}

void TestMasterDataDialogs::moreDataQuestion() {
    QFETCH(bool, edit);
    QFETCH(bool, yes);
    Desk desk(current(), standardRows);
    desk.source();
    DiklatWindow* window = edit ? desk.openEdit() : desk.openAdd();
    const QString name = window->objectName();
    // Queued before the click, because the question is asked and answered while the click is being
    // handled.
    desk.messages.answerNext(yes ? MessageAnswer::Yes : MessageAnswer::No);
    desk.type(desk.code(), QStringLiteral("C9"));
    desk.type(desk.name(), QStringLiteral("Baru"));
    // Takes the focus out of the code box first; otherwise finding it there after Yes would prove
    // nothing.
    desk.button("cmdok")->setFocus();
    desk.clickOk();
    verifyQuestion(desk.messages.last());
    if (yes) {
        QVERIFY(desk.dialogOpen());
        QCOMPARE(desk.registry.find(name), window);
        QCOMPARE(desk.focusName(), QStringLiteral("txtkode"));
        QVERIFY(desk.code()->text().isEmpty() && desk.name()->text().isEmpty());
    } else {
        QVERIFY(!window->isVisible());
        QVERIFY(!desk.registry.find(name));
        // A new opening starts empty.
        desk.open(name);
        QVERIFY(desk.code()->text().isEmpty() && desk.name()->text().isEmpty());
    }
    // Adding takes the three records to four. Editing rewrites one of them, so three remain.
    QCOMPARE(desk.fileRows().size(), standardRows.size() + (edit ? 0 : 1));
}

void TestMasterDataDialogs::closedBrowseWindowIsLoadedAfresh_data() {
    QTest::addColumn<bool>("edit");
    QTest::newRow("add: duplicate check") << false;
    QTest::newRow("edit: lookup") << true;
}

void TestMasterDataDialogs::closedBrowseWindowIsLoadedAfresh() {
    QFETCH(bool, edit);
    Desk desk(current(), standardRows);
    desk.openBrowseWindow();
    edit ? desk.openEdit() : desk.openAdd();
    desk.enter(QStringLiteral("A1"));
    QPointer<DiklatWindow> first = desk.browseWindow();
    desk.closeBrowseWindow();
    QVERIFY(first.isNull());
    // Records added since the first window read the table are read by the fresh one.
    desk.data.insert(current().table, {{"D4", "Empat"}});
    desk.messages.clear();

    desk.enter(QStringLiteral("D4"));
    // The dialog needs no browse window for it.
    QVERIFY(!desk.browseWindow());
    // Position 3 exists only if the table was read again, since the first source held just
    // positions 0 to 2.
    QCOMPARE(desk.source().currentRow(), 3);
    if (edit) {
        QCOMPARE(desk.name()->text(), QStringLiteral("Empat"));
        desk.type(desk.name(), QStringLiteral("Empat baru"));
        desk.clickOk();
        QCOMPARE(desk.fileRows().last(), QStringList({"D4", "Empat baru"}));
    } else {
        QCOMPARE(desk.messages.texts(), QStringList{QStringLiteral("Data Sudah ada")});
        // Opening and closing the window once more comes between the duplicate check and OK, so
        // the append has to work on a source loaded after that check. E5 then is the fifth record,
        // at position 4.
        desk.openBrowseWindow();
        desk.closeBrowseWindow();
        desk.type(desk.code(), QStringLiteral("E5"));
        desk.type(desk.name(), QStringLiteral("Lima"));
        desk.clickOk();
        QCOMPARE(desk.fileRows().last(), QStringList({"E5", "Lima"}));
        QCOMPARE(desk.source().recordCount(), 5);
        QCOMPARE(desk.source().currentRow(), 4);
    }
    QVERIFY(!desk.browseWindow());
}

void TestMasterDataDialogs::editAfterBrowseWindowClosedNeedsNewLookup() {
    // The fresh record source stands on its first record, which the clerk never chose.
    Desk desk(current(), standardRows);
    desk.openBrowseWindow();
    desk.openEdit();
    desk.enter(QStringLiteral("B2"));
    desk.closeBrowseWindow();
    desk.type(desk.name(), QStringLiteral("Dua baru"));
    desk.clickOk();
    // Writing to the fresh source's current record would have put B2 and the new name over A1 in
    // row 0.
    QCOMPARE(desk.fileRows(), asRows(standardRows));
    QCOMPARE(desk.name()->text(), QStringLiteral("Dua baru"));
    QVERIFY(desk.dialogOpen());
    QCOMPARE(desk.messages.messages.size(), 1);
    verifyNotice(desk.messages.last(), MasterDataEditDialog::browseWindowReloadedText(), QStringLiteral("PERHATIAN"));

    // Nor does a second OK write there; a new lookup chooses the record again.
    desk.clickOk();
    QCOMPARE(desk.fileRows(), asRows(standardRows));
    // The lookup fills the name box with the stored "Dua" again, so the new name has to be typed
    // once more after it.
    desk.enter(QStringLiteral("B2"));
    desk.type(desk.name(), QStringLiteral("Dua baru"));
    desk.clickOk();
    Rows expected = asRows(standardRows);
    expected[1] = QStringList{"B2", "Dua baru"};
    QCOMPARE(desk.fileRows(), expected);
}

void TestMasterDataDialogs::aSecondOkOnTheEmptiedBoxesWritesNothing() {
    Desk desk(current(), standardRows);
    desk.source();
    desk.openEdit();
    desk.enter(QStringLiteral("B2"));
    desk.type(desk.name(), QStringLiteral("Dua baru"));
    desk.clickOk();
    Rows expected = asRows(standardRows);
    expected[1] = QStringList{"B2", "Dua baru"};
    QCOMPARE(desk.fileRows(), expected);
    QVERIFY(desk.dialogOpen());

    // Yes left the boxes empty; OK on them would turn the record just written into ('', '').
    desk.messages.clear();
    desk.clickOk();
    QCOMPARE(desk.fileRows(), expected);
    QCOMPARE(desk.messages.messages.size(), 1);
    verifyNotice(desk.messages.last(), MasterDataEditDialog::noCurrentRecordText(), QStringLiteral("PERHATIAN"));
    // Typed boxes are refused the same way until a lookup chooses a record again.
    desk.type(desk.code(), QStringLiteral("B2"));
    desk.type(desk.name(), QStringLiteral("Dua lagi"));
    desk.clickOk();
    QCOMPARE(desk.fileRows(), expected);
    QCOMPARE(desk.name()->text(), QStringLiteral("Dua lagi"));

    // A successful lookup lifts the refusal, and the write goes to the record now chosen, row 0.
    desk.enter(QStringLiteral("A1"));
    desk.type(desk.name(), QStringLiteral("Satu baru"));
    desk.clickOk();
    expected[0] = QStringList{"A1", "Satu baru"};
    QCOMPARE(desk.fileRows(), expected);
}

void TestMasterDataDialogs::refusedWritesAreReported_data() {
    QTest::addColumn<QString>("situation");
    QTest::newRow("add: database file gone") << "add missing";
    QTest::newRow("add: the database refuses the record") << "add refused";
    QTest::newRow("edit: record changed by another program") << "edit conflict";
}

void TestMasterDataDialogs::refusedWritesAreReported() {
    QFETCH(QString, situation);
    const Family& f = current();
    Desk desk(f, standardRows);
    const bool edit = situation.startsWith(QLatin1String("edit"));
    edit ? desk.openEdit() : desk.openAdd();
    if (situation == QLatin1String("add missing"))
        QVERIFY(QFile::remove(desk.data.databasePath()));
    if (situation == QLatin1String("add refused")) {
        // The source is asked for before the trigger exists, and the trigger fires on inserts
        // alone, so reading still works and just the append is refused.
        desk.source();
        desk.data.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'no'); END")
                           .arg(f.table));
    }
    Rows expected = asRows(standardRows);
    if (edit) {
        desk.enter(QStringLiteral("B2"));
        // Changes the second record behind the source's back after the lookup, so what the dialog
        // read no longer matches the table. The other program's value must survive the refused
        // write.
        desk.data.exec(QStringLiteral("UPDATE %1 SET %2 = 'Lain' WHERE rowid = 2")
                           .arg(f.table, QLatin1String(f.schema->fields[1].name)));
        expected[1][1] = QStringLiteral("Lain");
    } else {
        // No code is typed when editing, because the lookup has already put B2 in the box.
        desk.type(desk.code(), QStringLiteral("C9"));
    }
    desk.type(desk.name(), QStringLiteral("Baru"));
    desk.messages.clear();
    desk.clickOk();

    QCOMPARE(desk.messages.messages.size(), 1);
    // The wording may come from the database, so just the icon and a text that is not empty are
    // required.
    QCOMPARE(desk.messages.last().icon, MessageIcon::Critical);
    QVERIFY(!desk.messages.last().text.isEmpty());
    QVERIFY(desk.dialogOpen());
    QCOMPARE(desk.code()->text(), edit ? QStringLiteral("B2") : QStringLiteral("C9"));
    QCOMPARE(desk.name()->text(), QStringLiteral("Baru"));
    // With the database file removed there are no rows left to compare.
    if (situation == QLatin1String("add missing"))
        return;
    QCOMPARE(desk.fileRows(), expected);

    // Nothing of the refused write is left pending: the next OK stores exactly one record.
    if (situation == QLatin1String("add refused")) {
        // With the trigger gone, OK is pressed again on the text still in the boxes. A record left
        // over from the refused attempt would show up as a second C9.
        desk.data.exec(QStringLiteral("DROP TRIGGER refuse"));
        desk.messages.clear();
        desk.clickOk();
        expected << QStringList{"C9", "Baru"};
        QCOMPARE(desk.fileRows(), expected);
        QCOMPARE(desk.messages.texts(), QStringList{QStringLiteral("Masih ada data baru?")});
    }
}

// Supplies main() with a QApplication, which the widgets need. The moc include after it is
// required because a Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMasterDataDialogs)
#include "tst_masterdatadialogs.moc"
