/*
 * Drives the dialog registered as frmbarudnp by keyboard and mouse and checks what reaches the
 * Tdnp table, the proof report and the message boxes. Before each test init() builds a fresh
 * fixture and registers a window factory that hands the dialog observed report components. A test
 * then puts its rows into the data folder and calls open(); child() and fillIn() depend on the
 * dialog_ pointer that open() sets. The report components write to lists and read hooks that
 * belong to the test object, so failure texts have to be set before open() and onPrint_ before the
 * click on SIMPAN.
 */
#include "NewParticipantDialog.h"
#include "ParticipantFixture.h"
#include "PictureButton.h"
#include "RecordingReportComponent.h"
#include "ReportJobs.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>

namespace {
// Records the proof and lets a test look at the table and the boxes while it runs.
class ObservedReportComponent : public RecordingReportComponent {
public:
    // Takes the hook by address because the component is requested while the dialog opens, and a
    // test sets onPrint_ only later, just before it saves. A copy would keep the empty hook of
    // that earlier moment.
    ObservedReportComponent(const QString& file, QStringList* log, std::function<void()>* onPrint, QString failWith)
        : RecordingReportComponent(file, log), onPrint_(onPrint) {
        // The parameter hides the base member of the same name; without this-> the text would be
        // moved onto itself and the base would not learn that it has to fail.
        this->failWith = std::move(failWith);
    }
    // The hook runs ahead of the base call, so it sees the table and the boxes before "print"
    // enters the log.
    void printReport() override {
        // init() leaves the hook empty, and calling an empty std::function throws
        // std::bad_function_call.
        if (*onPrint_)
            (*onPrint_)();
        RecordingReportComponent::printReport();
    }

private:
    // Not owned: it points to the test object's onPrint_, which outlives the component.
    std::function<void()>* onPrint_;
};

// Serves both as the registry key and as the objectName the dialog must carry.
const QString dialogName = QStringLiteral("frmbarudnp");
const QString noTitle;
} // namespace

// QTest runs init() and cleanup() around every test function and around every data row, so no row
// sees the records of another. A slot ending in _data fills the table that the slot of the same
// name reads with QFETCH.
class TestNewParticipantDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void opensWithItsControls();
    void fillsTheListsInRecordOrder_data();
    void fillsTheListsInRecordOrder();
    void tabVisitsTheTrainingDateLast();
    void enterMovesDownTheColumn_data();
    void enterMovesDownTheColumn();
    void nipAndNppStopAtFiveCharacters();
    void nipCheck_data();
    void nipCheck();
    void saveStoresPrintsThenAsks_data();
    void saveStoresPrintsThenAsks();
    void refusedSaveLeavesNothingPendingAndKeepsTheTexts();
    void failedProofKeepsTheParticipant_data();
    void failedProofKeepsTheParticipant();
    void saveReachesAFreshBrowseWindow();

private:
    NewParticipantDialog* open();
    // Searches below dialog_ by object name and type, so a control of the wrong class counts as
    // missing too. qFatal ends the whole program instead of returning null, which is why callers
    // use the result unchecked. Needs a successful open() first.
    template <typename T> T* child(const char* name) const {
        T* widget = dialog_->findChild<T*>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }
    void fillIn();

    // Owns the window registry and the data; resetting it closes the dialog as well.
    std::unique_ptr<ParticipantFixture> fx_;
    // Not owned. It must not be used once the dialog has been closed and its deferred deletion has
    // run.
    NewParticipantDialog* dialog_ = nullptr;
    // Receives the calls on the report in the order they come. It is not emptied between two saves
    // of one test.
    QStringList proofLog_;
    QStringList proofFiles_;
    std::function<void()> onPrint_;
    // Copied into the component when the factory runs; a text set after that has no effect on the
    // existing component.
    QString proofFailure_;
    // When not empty, the factory throws a ReportError with this text and makes no component.
    QString componentFailure_;
};

void TestNewParticipantDialog::init() {
    fx_ = std::make_unique<ParticipantFixture>();
    // QTest keeps one test object for the whole run, so these members must be emptied by hand;
    // otherwise a failure text from one row would make the next one fail as well.
    proofLog_.clear();
    proofFiles_.clear();
    onPrint_ = nullptr;
    proofFailure_.clear();
    componentFailure_.clear();
    // Captures this rather than the texts, so it reads the failure settings when the dialog asks
    // for a component and not when init() runs.
    const ReportComponentFactory reports = [this](const QString& file) -> std::unique_ptr<ReportComponent> {
        if (!componentFailure_.isEmpty())
            throw ReportError(componentFailure_);
        // Reached only when a component is really made, so the list holds the paths that were
        // served.
        proofFiles_ << file;
        return std::make_unique<ObservedReportComponent>(file, &proofLog_, &onPrint_, proofFailure_);
    };
    // The window factory runs later, from windows.open(), when the local variable is gone; hence
    // the copy of reports. The context is built at that same later moment from the live fixture.
    fx_->windows.add(dialogName, [this, reports] { return new NewParticipantDialog(fx_->context(), reports); });
}

void TestNewParticipantDialog::cleanup() {
    // Cleared first, because the fixture's destructor closes the windows and flushes their
    // deferred deletions.
    dialog_ = nullptr;
    fx_.reset();
}

// Opens by name through the registry and waits until the window is active, since the focus checks
// depend on it. The cast gives null for a window of another class, so tests wrap the call in
// QVERIFY.
NewParticipantDialog* TestNewParticipantDialog::open() {
    dialog_ = qobject_cast<NewParticipantDialog*>(fx_->openActive(dialogName));
    return dialog_;
}

void TestNewParticipantDialog::opensWithItsControls() {
    QVERIFY(open());
    QCOMPARE(dialog_->objectName(), dialogName);
    QCOMPARE(dialog_->windowTitle(), QStringLiteral("INPUT BARU"));
    const QList<std::pair<const char*, QString>> captions = {
        {"txtnip", "NIP"},         {"txtnpp", "NPP"},        {"txtnama", "NAMA"},
        {"txttl", "TEMPAT LAHIR"}, {"dt1", "TANGGAL LAHIR"}, {"dt2", "TANGGAL PELATIHAN"},
        {"txtalamat", "ALAMAT"},   {"txttelp", "TELP"},      {"txtpend", "PENDIDIKAN"},
        {"cbunit", " UNIT"},       {"cbmateri", " MATERI"},
    };
    const QList<QLabel*> labels = dialog_->findChildren<QLabel*>();
    // Equal sizes, together with the search by buddy below, mean that there are eleven labels and
    // no stray one beside them.
    QCOMPARE(labels.size(), captions.size());
    // Starts at -1 so that a first box at top 0 still passes the strict comparison.
    int lastTop = -1;
    for (const auto& [control, caption] : captions) {
        QWidget* box = child<QWidget>(control);
        // Matched by buddy, not by position, so the order in which findChildren returns the labels
        // does not matter.
        const auto label = std::find_if(labels.begin(), labels.end(), [box](QLabel* l) { return l->buddy() == box; });
        QVERIFY2(label != labels.end(), control);
        QCOMPARE((*label)->text(), caption);
        QVERIFY2((*label)->geometry().right() < box->geometry().left(), control);
        // Each box must start below the one before, which makes the order of the captions list the
        // order on the screen: dt2 directly after dt1.
        QVERIFY2(box->geometry().top() > lastTop, control);
        lastTop = box->geometry().top();
    }
    for (const char* name : {"dt1", "dt2"}) {
        auto* picker = child<QDateEdit>(name);
        // The pickers open on a fixed day, not on today's date. The text check below pins the
        // order of day and month: 1 August reads 01/08.
        QCOMPARE(picker->date(), QDate(2004, 8, 1));
        QVERIFY(picker->calendarPopup());
        QCOMPARE(picker->text(), QStringLiteral("01/08/2004"));
    }
    for (const char* name : {"cbunit", "cbmateri"}) {
        auto* combo = child<QComboBox>(name);
        QVERIFY(combo->isEditable());
        // With NoInsert, Enter in the editable box does not add the typed text to the list;
        // enterMovesDownTheColumn() counts the entries to prove it.
        QCOMPARE(combo->insertPolicy(), QComboBox::NoInsert);
        QCOMPARE(combo->currentText(), QString());
    }
    for (const char* name : {"txtnip", "txtnpp", "txtnama", "txttl", "txtalamat", "txttelp", "txtpend"})
        QCOMPARE(child<QLineEdit>(name)->text(), QString());
    auto* simpan = child<PictureButton>("cmdsimpan");
    auto* tutup = child<PictureButton>("cmdtutup");
    QCOMPARE(simpan->text(), QStringLiteral("SIMPAN"));
    QCOMPARE(tutup->text(), QStringLiteral("TUTUP"));
    QCOMPARE(simpan->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    QVERIFY(simpan->geometry().right() < tutup->geometry().left());
    QVERIFY(simpan->geometry().top() > child<QWidget>("cbmateri")->geometry().bottom());
    // One path is logged although nothing has been saved: the dialog asks for its report while it
    // opens.
    QCOMPARE(proofFiles_, QStringList{fx_->data.filePath(QStringLiteral("buktipeserta.rpt"))});
    QCOMPARE(ParticipantFixture::focusName(), QStringLiteral("txtnip"));
    // Opening reads no participant: frmdnp is loaded only when the dialog needs it.
    QVERIFY(!fx_->windows.find(QStringLiteral("frmdnp")));

    QTest::mouseClick(tutup, Qt::LeftButton);
    QVERIFY(!dialog_->isVisible());
    QVERIFY(!fx_->windows.find(dialogName));
}

void TestNewParticipantDialog::fillsTheListsInRecordOrder_data() {
    QTest::addColumn<QList<QVariantList>>("units");
    QTest::addColumn<QList<QVariantList>>("materials");
    QTest::addColumn<QStringList>("unitList");
    QTest::addColumn<QStringList>("materialList");
    QTest::newRow("empty tables") << QList<QVariantList>{} << QList<QVariantList>{} << QStringList{} << QStringList{};
    // The lists keep the order of the records, so U2 comes before U1. Nothing is merged or
    // skipped: five units give five entries, with "Umum" twice and a blank entry both for the
    // missing and for the empty name.
    QTest::newRow("unsorted, repeated and empty names")
        << QList<QVariantList>{{"U2", "Umum"}, {"U1", "Keuangan"}, {"U3", "Umum"}, {"U4", QVariant()}, {"U5", ""}}
        << QList<QVariantList>{{"M9", "Mesin"}, {"M1", "Akuntansi"}} << QStringList{"Umum", "Keuangan", "Umum", "", ""}
        << QStringList{"Mesin", "Akuntansi"};
}

void TestNewParticipantDialog::fillsTheListsInRecordOrder() {
    QFETCH(QList<QVariantList>, units);
    QFETCH(QList<QVariantList>, materials);
    QFETCH(QStringList, unitList);
    QFETCH(QStringList, materialList);
    // The rows go in before open(), because the dialog fills its lists from the tables as it
    // opens.
    fx_->data.insert(QStringLiteral("Tunit"), units);
    fx_->data.insert(QStringLiteral("Tmateri"), materials);
    QVERIFY(open());
    const auto entries = [](QComboBox* combo) {
        QStringList list;
        for (int i = 0; i < combo->count(); ++i)
            list << combo->itemText(i);
        return list;
    };
    QCOMPARE(entries(child<QComboBox>("cbunit")), unitList);
    QCOMPARE(entries(child<QComboBox>("cbmateri")), materialList);
    // A QComboBox makes the first entry current when an empty list is filled. The text must be
    // blank all the same, or an untouched form would store "Umum" as its unit.
    QCOMPARE(child<QComboBox>("cbunit")->currentText(), QString());
    QCOMPARE(child<QComboBox>("cbmateri")->currentText(), QString());
    // The boxes take typed text whether or not the list has it.
    child<QComboBox>("cbunit")->setFocus();
    QTest::keyClicks(child<QComboBox>("cbunit"), QStringLiteral("Baru"));
    QCOMPARE(child<QComboBox>("cbunit")->currentText(), QStringLiteral("Baru"));
}

// Focus starts on txtnip, so the first Tab reaches txtnpp and the thirteenth closes the ring at
// txtnip again. On the screen dt2 stands right below dt1, yet Tab comes to it only after both
// buttons.
void TestNewParticipantDialog::tabVisitsTheTrainingDateLast() {
    QVERIFY(open());
    const QStringList order = {"txtnpp", "txtnama",  "txttl",     "dt1",      "txtalamat", "txttelp", "txtpend",
                               "cbunit", "cbmateri", "cmdsimpan", "cmdtutup", "dt2",       "txtnip"};
    QStringList visited;
    for (int i = 0; i < order.size(); ++i) {
        // The key goes to whichever widget has the focus now, so each step starts from where the
        // last one ended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << ParticipantFixture::focusName();
    }
    QCOMPARE(visited, order);
}

// Enter follows the screen and goes from dt1 to dt2, where Tab goes from dt1 to txtalamat. txtnip
// has no row here because Enter in it runs the check that nipCheck() covers.
void TestNewParticipantDialog::enterMovesDownTheColumn_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("next");
    QTest::addColumn<int>("key");
    QTest::newRow("txtnpp") << "txtnpp"
                            << "txtnama" << int(Qt::Key_Return);
    QTest::newRow("txtnama") << "txtnama"
                             << "txttl" << int(Qt::Key_Return);
    QTest::newRow("txttl") << "txttl"
                           << "dt1" << int(Qt::Key_Return);
    QTest::newRow("dt1") << "dt1"
                         << "dt2" << int(Qt::Key_Return);
    QTest::newRow("dt2") << "dt2"
                         << "txtalamat" << int(Qt::Key_Return);
    QTest::newRow("txtalamat") << "txtalamat"
                               << "txttelp" << int(Qt::Key_Return);
    // The keypad key has a Qt code of its own, so one row makes sure that it is handled like
    // Return.
    QTest::newRow("txttelp keypad Enter") << "txttelp"
                                          << "txtpend" << int(Qt::Key_Enter);
    QTest::newRow("txtpend") << "txtpend"
                             << "cbunit" << int(Qt::Key_Return);
    QTest::newRow("cbunit") << "cbunit"
                            << "cbmateri" << int(Qt::Key_Return);
    QTest::newRow("cbmateri") << "cbmateri"
                              << "cmdsimpan" << int(Qt::Key_Return);
}

void TestNewParticipantDialog::enterMovesDownTheColumn() {
    QFETCH(QString, box);
    QFETCH(QString, next);
    QFETCH(int, key);
    fx_->data.insert(QStringLiteral("Tunit"), {{"U1", "Keuangan"}});
    QVERIFY(open());
    auto* widget = dialog_->findChild<QWidget*>(box);
    widget->setFocus();
    // Confirms the starting point; without it a box that refused the focus would show up as a
    // wrong target further down.
    QCOMPARE(ParticipantFixture::focusName(), box);
    // The two date pickers match neither cast, so they get the Enter key alone.
    if (auto* text = qobject_cast<QLineEdit*>(widget))
        QTest::keyClicks(text, QStringLiteral("Isi"));
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        QTest::keyClicks(combo, QStringLiteral("Isi"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QCOMPARE(ParticipantFixture::focusName(), next);
    if (auto* text = qobject_cast<QLineEdit*>(widget))
        QCOMPARE(text->text(), QStringLiteral("Isi"));
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        QCOMPARE(combo->currentText(), QStringLiteral("Isi"));
        // Typing "Isi" and pressing Enter must not lengthen the list: cbunit keeps the one unit
        // inserted above, and cbmateri stays at 0 because Tmateri is empty.
        QCOMPARE(combo->count(), box == "cbunit" ? 1 : 0);
    }
    // Enter moves the focus and nothing else: no record, no box.
    QVERIFY(fx_->messages.messages.isEmpty());
    QCOMPARE(fx_->data.count(QStringLiteral("Tdnp")), 0);
}

void TestNewParticipantDialog::nipAndNppStopAtFiveCharacters() {
    QVERIFY(open());
    for (const char* name : {"txtnip", "txtnpp"}) {
        auto* box = child<QLineEdit>(name);
        box->setFocus();
        QTest::keyClicks(box, QStringLiteral("1234567"));
        QCOMPARE(box->text(), QStringLiteral("12345"));
    }
    // The counterpart without the limit: 24 characters go in and 24 stay.
    auto* name = child<QLineEdit>("txtnama");
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("Nama yang panjang sekali"));
    QCOMPARE(name->text(), QStringLiteral("Nama yang panjang sekali"));
}

// currentRow is the zero-based row the shared source must stand on after the check, or -1 when
// nothing matches. "10002" is the second of three, hence 1. "1000" begins each of the three NIPs
// and still must not match, so the whole value is compared.
void TestNewParticipantDialog::nipCheck_data() {
    QTest::addColumn<bool>("withParticipants");
    QTest::addColumn<QString>("nip");
    QTest::addColumn<int>("currentRow");
    QTest::newRow("registered NIP") << true << "10002" << 1;
    QTest::newRow("new NIP") << true << "10009" << -1;
    QTest::newRow("first characters of a NIP") << true << "1000" << -1;
    QTest::newRow("a quote in the NIP") << true << "10'0" << -1;
    QTest::newRow("empty NIP") << true << "" << -1;
    // "<empty>" is a marker and is never typed. nipCheck() answers it by adding a fourth
    // participant without a NIP, which lands on row 3 behind rows 0 to 2, and then leaves the box
    // blank.
    QTest::newRow("empty NIP of a participant") << true << "<empty>" << 3;
    QTest::newRow("empty table") << false << "10001" << -1;
}

void TestNewParticipantDialog::nipCheck() {
    QFETCH(bool, withParticipants);
    QFETCH(QString, nip);
    QFETCH(int, currentRow);
    if (withParticipants) {
        fx_->data.insert(QStringLiteral("Tdnp"), threeParticipants());
        if (nip == QLatin1String("<empty>")) {
            fx_->data.insert(QStringLiteral("Tdnp"), {{"", "P9", "Tanpa NIP"}});
            nip.clear();
        }
    }
    QVERIFY(open());
    // The check starts from the first record wherever the browse window stands.
    fx_->participants().moveLast();
    auto* box = child<QLineEdit>("txtnip");
    QTest::keyClicks(box, nip);
    QTest::keyClick(box, Qt::Key_Return);

    QCOMPARE(box->text(), nip);
    QCOMPARE(fx_->participants().currentRow(), currentRow);
    // A hit tells the clerk and leaves the focus in txtnip; a miss shows no box, moves on to
    // txtnpp and leaves the source past its last record.
    if (currentRow >= 0) {
        QCOMPARE(fx_->messages.texts(), QStringList{"Data Sudah ada"});
        QCOMPARE(fx_->messages.last().icon, MessageIcon::Information);
        QCOMPARE(fx_->messages.last().title, noTitle);
        QCOMPARE(fx_->messages.last().buttons, MessageButtons::Ok);
        QCOMPARE(ParticipantFixture::focusName(), QStringLiteral("txtnip"));
        QCOMPARE(fx_->participants().text(Tdnp::NIP), nip);
    } else {
        QVERIFY(fx_->messages.messages.isEmpty());
        QCOMPARE(ParticipantFixture::focusName(), QStringLiteral("txtnpp"));
        QVERIFY(fx_->participants().eof());
    }
    // The check stores nothing and never stands in the way of SIMPAN.
    const int before = fx_->data.count(QStringLiteral("Tdnp"));
    // The check only informs. After a hit the save still adds a row, so the table can hold the
    // same NIP twice. The count is relative because the rows start with three, four or no
    // participants.
    QTest::mouseClick(child<PictureButton>("cmdsimpan"), Qt::LeftButton);
    QCOMPARE(fx_->data.count(QStringLiteral("Tdnp")), before + 1);
}

// Fills the form with values that show whether anything is altered on the way: a quote in the NIP,
// spaces around the name and a small first letter. The texts must agree with the list "stored" in
// saveStoresPrintsThenAsks().
void TestNewParticipantDialog::fillIn() {
    // Adds to what the box already holds, so fillIn() needs an empty form.
    const auto type = [this](const char* name, const QString& text) {
        QWidget* box = child<QWidget>(name);
        box->setFocus();
        QTest::keyClicks(box, text);
    };
    type("txtnip", QStringLiteral("20'01"));
    type("txtnpp", QStringLiteral("Q0001"));
    type("txtnama", QStringLiteral(" dewi Lestari "));
    type("txttl", QStringLiteral("Cimahi"));
    child<QDateEdit>("dt1")->setDate(QDate(1990, 5, 17));
    child<QDateEdit>("dt2")->setDate(QDate(2005, 1, 10));
    type("txtalamat", QStringLiteral("Jl. Kenanga 7"));
    type("txttelp", QStringLiteral(""));
    type("txtpend", QStringLiteral("S2"));
    // A unit that the list does not hold, and the first letters of one that it does: both as typed.
    type("cbunit", QStringLiteral("Keu"));
    auto* materi = child<QComboBox>("cbmateri");
    // Picks the second entry, "K3" in saveStoresPrintsThenAsks(). In the tests that insert no
    // materials there is no such entry and the box stays blank.
    materi->setCurrentIndex(1);
}

void TestNewParticipantDialog::saveStoresPrintsThenAsks_data() {
    QTest::addColumn<bool>("another");
    QTest::newRow("Yes") << true;
    QTest::newRow("No") << false;
}

// Pins the order of a save: store the participant, run the proof, clear the texts, then ask. Both
// hooks look at the state in between, which the final checks could not show.
void TestNewParticipantDialog::saveStoresPrintsThenAsks() {
    QFETCH(bool, another);
    fx_->data.insert(QStringLiteral("Tunit"), {{"U1", "Keuangan"}, {"U2", "Umum"}});
    fx_->data.insert(QStringLiteral("Tmateri"), {{"M1", "Akuntansi"}, {"M2", "K3"}});
    fx_->data.insert(QStringLiteral("Tdnp"), threeParticipants());
    QVERIFY(open());
    fillIn();
    const QStringList stored = {
        "20'01", "Q0001", " dewi Lestari ", "Cimahi", "1990-05-17", "2005-01-10", "Jl. Kenanga 7", "", "S2",
        "Keu",   "K3"};
    bool printed = false;
    // Captures locals by reference, so it must not run after this function has returned; init()
    // empties it for the next row. A QCOMPARE that fails in here leaves only the lambda, but the
    // test still counts as failed.
    onPrint_ = [&] {
        printed = true;
        // The participant is stored before its proof runs, and the boxes still hold it.
        QCOMPARE(fx_->data.rows(QStringLiteral("Tdnp")).last(), stored);
        QCOMPARE(child<QLineEdit>("txtnip")->text(), QStringLiteral("20'01"));
        QCOMPARE(child<QComboBox>("cbunit")->currentText(), QStringLiteral("Keu"));
    };
    // The question has to come after the proof and after the clearing, whichever answer follows.
    fx_->messages.onShow = [&](const Message&) {
        QVERIFY(printed);
        QCOMPARE(child<QLineEdit>("txtnama")->text(), QString());
    };
    // Queued ahead of the click, because the click returns only after the dialog has asked and
    // acted on the answer.
    fx_->messages.answerNext(another ? MessageAnswer::Yes : MessageAnswer::No);
    QTest::mouseClick(child<PictureButton>("cmdsimpan"), Qt::LeftButton);

    QVERIFY(printed);
    // Compares the exact sequence, so an extra or missing call on the report fails too. The
    // expected formula comes from the same ReportJobs function, so its wording is not tested here.
    QCOMPARE(proofLog_, (QStringList{"formula:" + ReportJobs::participantProofFormula(QStringLiteral("20'01")),
                                     "windowState:2", "prepare", "print"}));
    QCOMPARE(fx_->data.count(QStringLiteral("Tdnp")), 4);
    QCOMPARE(fx_->messages.messages.size(), 1);
    const Message& question = fx_->messages.last();
    QCOMPARE(question.text, QStringLiteral("Masih ada data baru?"));
    QCOMPARE(question.title, QStringLiteral("Perhatian"));
    QCOMPARE(question.icon, MessageIcon::None);
    QCOMPARE(question.buttons, MessageButtons::YesNo);
    // The new participant is the browse window's current record.
    QCOMPARE(fx_->participants().currentRow(), 3);
    QCOMPARE(fx_->participants().text(Tdnp::NIP), QStringLiteral("20'01"));
    if (!another) {
        QVERIFY(!dialog_->isVisible());
        QVERIFY(!fx_->windows.find(dialogName));
        return;
    }
    QVERIFY(dialog_->isVisible());
    for (const char* name : {"txtnip", "txtnpp", "txtnama", "txttl", "txtalamat", "txttelp", "txtpend"})
        QCOMPARE(child<QLineEdit>(name)->text(), QString());
    QCOMPARE(child<QComboBox>("cbunit")->currentText(), QString());
    QCOMPARE(child<QComboBox>("cbmateri")->currentText(), QString());
    // Clearing takes away the text but must leave the lists, or the next participant would have no
    // entries to choose from.
    QCOMPARE(child<QComboBox>("cbunit")->count(), 2);
    QCOMPARE(child<QComboBox>("cbmateri")->count(), 2);
    // The dates are not reset: both carry over to the next participant.
    QCOMPARE(child<QDateEdit>("dt1")->date(), QDate(1990, 5, 17));
    QCOMPARE(child<QDateEdit>("dt2")->date(), QDate(2005, 1, 10));
    QCOMPARE(ParticipantFixture::focusName(), QStringLiteral("txtnip"));

    // The next participant goes in the same way; an empty form stores empty texts.
    onPrint_ = nullptr;
    // This hook and onPrint_ expect the first participant and would report false failures during
    // the second save.
    fx_->messages.onShow = nullptr;
    fx_->messages.answerNext(MessageAnswer::Yes);
    QTest::mouseClick(child<PictureButton>("cmdsimpan"), Qt::LeftButton);
    // No field is compulsory: blank boxes are stored, along with the two dates left over from the
    // first participant.
    QCOMPARE(fx_->data.rows(QStringLiteral("Tdnp")).last(),
             (QStringList{"", "", "", "", "1990-05-17", "2005-01-10", "", "", "", "", ""}));
    // Two, because the log still holds the print of the first save.
    QCOMPARE(proofLog_.count(QStringLiteral("print")), 2);
}

// A refused write must leave the table, the shared source and the boxes as they were, so that
// pressing SIMPAN again is enough.
void TestNewParticipantDialog::refusedSaveLeavesNothingPendingAndKeepsTheTexts() {
    fx_->data.insert(QStringLiteral("Tdnp"), threeParticipants());
    QVERIFY(open());
    fillIn();
    // Another program holds the database for writing longer than the dialog waits.
    fx_->data.holdWriteLock();
    QTest::mouseClick(child<PictureButton>("cmdsimpan"), Qt::LeftButton);

    // The error is the only message: after a refusal there is neither a proof nor the question
    // about more data.
    QCOMPARE(fx_->messages.messages.size(), 1);
    QCOMPARE(fx_->messages.last().icon, MessageIcon::Critical);
    QVERIFY(!fx_->messages.last().text.isEmpty());
    QVERIFY(proofLog_.isEmpty());
    // Nothing of the refused participant stays: the table holds the three, and the next move writes nothing.
    QCOMPARE(fx_->participants().recordCount(), 3);
    QCOMPARE(fx_->data.count(QStringLiteral("Tdnp")), 3);
    QCOMPARE(child<QLineEdit>("txtnip")->text(), QStringLiteral("20'01"));
    QCOMPARE(child<QLineEdit>("txtnama")->text(), QStringLiteral(" dewi Lestari "));
    QCOMPARE(child<QComboBox>("cbunit")->currentText(), QStringLiteral("Keu"));
    QVERIFY(dialog_->isVisible());
    // Nothing refused comes back with the browse window's next move.
    fx_->participants().moveFirst();
    QCOMPARE(fx_->data.count(QStringLiteral("Tdnp")), 3);

    // A second try, once the database takes writes again, stores the participant once.
    fx_->data.releaseWriteLock();
    fx_->messages.answerNext(MessageAnswer::Yes);
    QTest::mouseClick(child<PictureButton>("cmdsimpan"), Qt::LeftButton);
    // Three and one make four; five would mean that the refused record had stayed pending and was
    // written as well.
    QCOMPARE(fx_->data.count(QStringLiteral("Tdnp")), 4);
    QCOMPARE(fx_->data.rows(QStringLiteral("Tdnp")).last().at(Tdnp::Nama_Peserta), QStringLiteral(" dewi Lestari "));
}

// Covers two moments of failure: a component that exists but fails at its work, and a factory that
// cannot make one at all.
void TestNewParticipantDialog::failedProofKeepsTheParticipant_data() {
    QTest::addColumn<QString>("proofFailure");
    QTest::addColumn<QString>("componentFailure");
    QTest::newRow("proof fails") << "Printer tidak ada"
                                 << "";
    QTest::newRow("no report component") << ""
                                         << "Komponen laporan belum tersedia.";
}

void TestNewParticipantDialog::failedProofKeepsTheParticipant() {
    QFETCH(QString, proofFailure);
    QFETCH(QString, componentFailure);
    // Both texts must be in place before open(), since the factory reads them while the dialog is
    // opening.
    proofFailure_ = proofFailure;
    componentFailure_ = componentFailure;
    QVERIFY(open());
    fillIn();
    fx_->messages.answerNext(MessageAnswer::Yes);
    QTest::mouseClick(child<PictureButton>("cmdsimpan"), Qt::LeftButton);

    // The table started empty, so this one row is the new participant: a failed proof does not
    // undo the store.
    QCOMPARE(fx_->data.count(QStringLiteral("Tdnp")), 1);
    // The error comes first and the usual question follows, so the clerk can go on with the next
    // participant.
    QCOMPARE(fx_->messages.texts(),
             (QStringList{proofFailure.isEmpty() ? componentFailure : proofFailure, "Masih ada data baru?"}));
    QCOMPARE(fx_->messages.messages.first().icon, MessageIcon::Critical);
    QCOMPARE(child<QLineEdit>("txtnip")->text(), QString());
    QVERIFY(dialog_->isVisible());
}

// The record source disappears with the browse window, so the dialog must fetch it anew at each
// step; a reference kept from the NIP check would dangle by the time of the save.
void TestNewParticipantDialog::saveReachesAFreshBrowseWindow() {
    fx_->data.insert(QStringLiteral("Tdnp"), threeParticipants());
    QVERIFY(open());
    auto* nip = child<QLineEdit>("txtnip");
    QTest::keyClicks(nip, QStringLiteral("10003"));
    QTest::keyClick(nip, Qt::Key_Return);
    QCOMPARE(fx_->participants().currentRow(), 2);
    // The clerk closes the browse window; the dialog loads it afresh at the next step.
    fx_->closeBrowseWindow();
    QVERIFY(!fx_->windows.find(QStringLiteral("frmdnp")));
    fx_->messages.answerNext(MessageAnswer::No);
    // txtnip still holds "10003", which the table already has, and the save adds a fourth row
    // regardless.
    QTest::mouseClick(child<PictureButton>("cmdsimpan"), Qt::LeftButton);
    QCOMPARE(fx_->data.count(QStringLiteral("Tdnp")), 4);
    // Read from the newly loaded source: it knows the added record and stands on it, at row 3.
    QCOMPARE(fx_->participants().recordCount(), 4);
    QCOMPARE(fx_->participants().currentRow(), 3);
}

// Supplies main() with the QApplication that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestNewParticipantDialog)
#include "tst_newparticipantdialog.moc"
