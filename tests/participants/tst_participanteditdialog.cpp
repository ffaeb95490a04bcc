/*
 * Exercises the dialog registered as frmeditdnp, which looks up a participant by NIP and writes
 * the changed boxes back to Tdnp. A typical test inserts rows, calls open(), lookUp() and type(),
 * queues an answer, calls clickSimpan() and reads the table again. The central rule under test is
 * the link between a lookup and the save after it: SIMPAN writes only to the participant found,
 * and only while that record is still the current one and unchanged. The tests reach the same
 * shared record source as the dialog through the fixture, which lets them break that link on
 * purpose.
 */
#include "ParticipantEditDialog.h"
#include "ParticipantFixture.h"
#include "PictureButton.h"
#include "RecordWrites.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>

namespace {
const QString dialogName = QStringLiteral("frmeditdnp");
// The boxes that must be blank on opening and after a save. The two combo boxes are checked apart
// because they open with a text of their own, and dt1 because it keeps its date.
const QStringList textBoxes = {"txtnip", "txtnpp", "txtnama", "txttl", "txtalamat", "txttelp", "txtpend"};
} // namespace

// Unlike the dialog for new participants, this one gets no report factory; its save goes straight
// from the write to the question.
class TestParticipantEditDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void opensWithItsControls();
    void tabGoesFromTheBottomUp();
    void enterMovesDownTheColumn_data();
    void enterMovesDownTheColumn();
    void nipAndNppStopAtFiveCharacters();
    void lookupInAnEmptyTableDoesNothing();
    void lookupOfAnUnknownNipKeepsTheBoxes();
    void lookupShowsEveryFieldOfTheParticipant();
    void saveWritesTheParticipantFound_data();
    void saveWritesTheParticipantFound();
    void changedNipIsStored();
    void saveWithoutAParticipantFoundWritesNothing_data();
    void saveWithoutAParticipantFoundWritesNothing();
    void refusedSaveLeavesNothingPendingAndKeepsTheTexts();
    void aParticipantChangedElsewhereIsToldOnceAndNotOverwritten_data();
    void aParticipantChangedElsewhereIsToldOnceAndNotOverwritten();
    void untouchedBoxesKeepWhatTheyCannotShow();
    void aStoredValuePastTheLimitTakesNoMore();

private:
    ParticipantEditDialog* open();
    // Never returns null: qFatal ends the program when no control has this name and type. Valid
    // only between open() and the closing of the dialog.
    template <typename T> T* child(const QString& name) const {
        T* widget = dialog_->findChild<T*>(name);
        if (!widget)
            qFatal("no control %s", qPrintable(name));
        return widget;
    }
    QLineEdit* text(const QString& name) const { return child<QLineEdit>(name); }
    QComboBox* combo(const char* name) const { return child<QComboBox>(QString::fromLatin1(name)); }
    void lookUp(const QString& nip);
    void type(const QString& box, const QString& text);
    // Returns once the save and its message are through, so answers and hooks must be set
    // beforehand.
    void clickSimpan() { QTest::mouseClick(child<PictureButton>(QStringLiteral("cmdsimpan")), Qt::LeftButton); }

    std::unique_ptr<ParticipantFixture> fx_;
    // Belongs to the fixture's window registry. After the answer No or a click on TUTUP it no
    // longer stands for an open dialog.
    ParticipantEditDialog* dialog_ = nullptr;
};

void TestParticipantEditDialog::init() {
    fx_ = std::make_unique<ParticipantFixture>();
    // The lambda runs when a test opens the window, so the context comes from the fixture of the
    // running test.
    fx_->windows.add(dialogName, [this] { return new ParticipantEditDialog(fx_->context()); });
}

void TestParticipantEditDialog::cleanup() {
    // Reset before the fixture goes, since that closes and deletes the dialog.
    dialog_ = nullptr;
    fx_.reset();
}

ParticipantEditDialog* TestParticipantEditDialog::open() {
    dialog_ = qobject_cast<ParticipantEditDialog*>(fx_->openActive(dialogName));
    return dialog_;
}

// Replaces the NIP and presses Enter, the key that starts the search. As the text goes in by keys,
// the limit of five characters applies to it.
void TestParticipantEditDialog::lookUp(const QString& nip) {
    QLineEdit* box = text(QStringLiteral("txtnip"));
    box->setFocus();
    box->clear();
    QTest::keyClicks(box, nip);
    QTest::keyClick(box, Qt::Key_Return);
}

// Replaces the text of a box without pressing Enter, so in txtnip it changes the NIP and starts no
// lookup. A date picker matches neither cast and would not be cleared; tests use setDate() for it.
void TestParticipantEditDialog::type(const QString& box, const QString& value) {
    QWidget* widget = child<QWidget>(box);
    widget->setFocus();
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        line->clear();
    if (auto* c = qobject_cast<QComboBox*>(widget))
        c->clearEditText();
    QTest::keyClicks(widget, value);
}

void TestParticipantEditDialog::opensWithItsControls() {
    QVERIFY(open());
    QCOMPARE(dialog_->windowTitle(), QStringLiteral("EDIT DATA"));
    const QList<std::pair<const char*, QString>> captions = {
        {"txtnip", "NIP"},        {"txtnpp", "NPP"},       {"txtnama", "NAMA"}, {"txttl", "TEMPAT LAHIR"},
        {"dt1", "TANGGAL LAHIR"}, {"txtalamat", "ALAMAT"}, {"txttelp", "TELP"}, {"txtpend", "PENDIDIKAN"},
        {"cbunit", "UNIT"},       {"cbmateri", " MATERI"},
    };
    const QList<QLabel*> labels = dialog_->findChildren<QLabel*>();
    QCOMPARE(labels.size(), captions.size());
    int lastTop = -1;
    for (const auto& [control, caption] : captions) {
        QWidget* box = child<QWidget>(QString::fromLatin1(control));
        const auto label = std::find_if(labels.begin(), labels.end(), [box](QLabel* l) { return l->buddy() == box; });
        QVERIFY2(label != labels.end(), control);
        QCOMPARE((*label)->text(), caption);
        QVERIFY2(box->geometry().top() > lastTop, control);
        lastTop = box->geometry().top();
    }
    // The training date cannot be edited here; saveWritesTheParticipantFound() checks that the
    // stored one survives a save.
    QVERIFY(!dialog_->findChild<QDateEdit*>(QStringLiteral("dt2")));
    for (const QString& name : {QStringLiteral("txtnip"), QStringLiteral("txtnpp")}) {
        QTest::keyClicks(text(name), QStringLiteral("1234567"));
        QCOMPARE(text(name)->text(), QStringLiteral("12345"));
        // Emptied again, because the loop below expects every text box to be blank.
        text(name)->clear();
    }
    for (const QString& name : textBoxes)
        QCOMPARE(text(name)->text(), QString());
    // These texts show only until the first lookup or save. They are plain text and not entries,
    // as the two counts of 0 confirm.
    QCOMPARE(combo("cbunit")->currentText(), QStringLiteral("Combo1"));
    QCOMPARE(combo("cbmateri")->currentText(), QStringLiteral("Combo2"));
    QCOMPARE(combo("cbunit")->count(), 0);
    QCOMPARE(combo("cbmateri")->count(), 0);
    QVERIFY(combo("cbunit")->isEditable());
    QCOMPARE(combo("cbunit")->insertPolicy(), QComboBox::NoInsert);
    auto* dt1 = child<QDateEdit>(QStringLiteral("dt1"));
    QCOMPARE(dt1->date(), QDate(2004, 8, 1));
    QVERIFY(dt1->calendarPopup());
    QCOMPARE(dt1->text(), QStringLiteral("01/08/2004"));
    QCOMPARE(child<PictureButton>(QStringLiteral("cmdsimpan"))->text(), QStringLiteral("SIMPAN"));
    QCOMPARE(child<PictureButton>(QStringLiteral("cmdtutup"))->text(), QStringLiteral("TUTUP"));
    // QTest sends keys straight to a widget without moving the focus, so the typing above has not
    // disturbed the focus the dialog opened with.
    QCOMPARE(ParticipantFixture::focusName(), QStringLiteral("cmdsimpan"));

    QTest::mouseClick(child<PictureButton>(QStringLiteral("cmdtutup")), Qt::LeftButton);
    QVERIFY(!fx_->windows.find(dialogName));
}

// Starting at cmdsimpan, twelve presses go once round the ring. The boxes come from the bottom up
// with one exception: dt1 follows cbunit, although it stands above txtalamat on the screen.
void TestParticipantEditDialog::tabGoesFromTheBottomUp() {
    QVERIFY(open());
    const QStringList order = {"cmdtutup",  "cbmateri", "cbunit",  "dt1",    "txtpend", "txttelp",
                               "txtalamat", "txttl",    "txtnama", "txtnpp", "txtnip",  "cmdsimpan"};
    QStringList visited;
    for (int i = 0; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << ParticipantFixture::focusName();
    }
    QCOMPARE(visited, order);
}

void TestParticipantEditDialog::enterMovesDownTheColumn_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("next");
    const QStringList chain = {"txtnpp",  "txtnama", "txttl",  "dt1",      "txtalamat",
                               "txttelp", "txtpend", "cbunit", "cbmateri", "cmdsimpan"};
    // Makes a row of each pair of neighbours, so ten names give nine rows; the bound i + 1 keeps
    // cmdsimpan as a target only. txtnip is absent because its Enter is the lookup.
    for (int i = 0; i + 1 < chain.size(); ++i)
        QTest::newRow(qPrintable(chain[i])) << chain[i] << chain[i + 1];
}

void TestParticipantEditDialog::enterMovesDownTheColumn() {
    QFETCH(QString, box);
    QFETCH(QString, next);
    QVERIFY(open());
    child<QWidget>(box)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(ParticipantFixture::focusName(), next);
    // Also shows that Enter did not set off SIMPAN, which would have put up a box here, as no
    // participant has been looked up.
    QVERIFY(fx_->messages.messages.isEmpty());
}

// The limit counts characters of any kind: digits in one box, letters in the other.
void TestParticipantEditDialog::nipAndNppStopAtFiveCharacters() {
    QVERIFY(open());
    type(QStringLiteral("txtnip"), QStringLiteral("1234567"));
    type(QStringLiteral("txtnpp"), QStringLiteral("abcdefg"));
    QCOMPARE(text(QStringLiteral("txtnip"))->text(), QStringLiteral("12345"));
    QCOMPARE(text(QStringLiteral("txtnpp"))->text(), QStringLiteral("abcde"));
}

// An empty table is a case of its own: the lookup shows no "Data Tidak Ada", leaves the focus in
// txtnip and changes no box.
void TestParticipantEditDialog::lookupInAnEmptyTableDoesNothing() {
    QVERIFY(open());
    lookUp(QStringLiteral("10001"));
    QVERIFY(fx_->messages.messages.isEmpty());
    QCOMPARE(ParticipantFixture::focusName(), QStringLiteral("txtnip"));
    QCOMPARE(text(QStringLiteral("txtnip"))->text(), QStringLiteral("10001"));
    QCOMPARE(combo("cbunit")->currentText(), QStringLiteral("Combo1"));
    QCOMPARE(child<QDateEdit>(QStringLiteral("dt1"))->date(), QDate(2004, 8, 1));
    // The save is not silent, though: without a participant found it puts up its PERHATIAN box and
    // adds no row.
    clickSimpan();
    QCOMPARE(fx_->messages.last().title, QStringLiteral("PERHATIAN"));
    QCOMPARE(fx_->data.count(QStringLiteral("Tdnp")), 0);
}

void TestParticipantEditDialog::lookupOfAnUnknownNipKeepsTheBoxes() {
    fx_->data.insert(QStringLiteral("Tdnp"), threeParticipants());
    QVERIFY(open());
    // A successful lookup comes first, so that there is something in the boxes to keep.
    lookUp(QStringLiteral("10003"));
    // The start of each of the three NIPs, but equal to none of them; a search by prefix would
    // wrongly find the first.
    lookUp(QStringLiteral("1000"));
    QCOMPARE(fx_->messages.texts(), QStringList{"Data Tidak Ada"});
    QCOMPARE(fx_->messages.last().icon, MessageIcon::Information);
    QCOMPARE(fx_->messages.last().title, QStringLiteral("PERHATIAN"));
    QCOMPARE(ParticipantFixture::focusName(), QStringLiteral("txtnip"));
    // From here on the boxes disagree: the NIP is the unknown one while the name and the rest are
    // still Citra's. What the boxes show therefore cannot tell a save which participant is meant.
    QCOMPARE(text(QStringLiteral("txtnip"))->text(), QStringLiteral("1000"));
    QCOMPARE(text(QStringLiteral("txtnama"))->text(), QStringLiteral("Citra"));
    QCOMPARE(combo("cbmateri")->currentText(), QStringLiteral("Mesin"));
    QCOMPARE(child<QDateEdit>(QStringLiteral("dt1"))->date(), QDate(1982, 12, 31));
    // The search ran off the end, so there is no current record that a save could hit by mistake.
    QVERIFY(fx_->participants().eof());
}

void TestParticipantEditDialog::lookupShowsEveryFieldOfTheParticipant() {
    fx_->data.insert(QStringLiteral("Tdnp"), threeParticipants());
    QVERIFY(open());
    // Puts the source on the last record, so that finding 10001 proves the search starts from the
    // first record and not from the current one.
    fx_->participants().moveLast();
    lookUp(QStringLiteral("10001"));
    QVERIFY(fx_->messages.messages.isEmpty());
    QCOMPARE(fx_->participants().currentRow(), 0);
    QCOMPARE(ParticipantFixture::focusName(), QStringLiteral("txtnpp"));
    const QStringList shown = {
        text("txtnip")->text(),  text("txtnpp")->text(),         text("txtnama")->text(),
        text("txttl")->text(),   text("txtalamat")->text(),      text("txttelp")->text(),
        text("txtpend")->text(), combo("cbunit")->currentText(), combo("cbmateri")->currentText()};
    QCOMPARE(shown,
             (QStringList{"10001", "P0001", "Ani", "Bandung", "Jl. Mawar 1", "022-1", "S1", "Keuangan", "Akuntansi"}));
    QCOMPARE(child<QDateEdit>(QStringLiteral("dt1"))->date(), QDate(1980, 2, 3));
    // A field without a value shows as an empty box, whatever the box showed before.
    lookUp(QStringLiteral("10002"));
    // This participant has no address, and the box still held "Jl. Mawar 1" from the lookup
    // before; leaving it would mix two people in one form.
    QCOMPARE(text(QStringLiteral("txtalamat"))->text(), QString());
    QCOMPARE(text(QStringLiteral("txtnama"))->text(), QStringLiteral("Budi"));
    QCOMPARE(combo("cbunit")->currentText(), QStringLiteral("Umum"));
    // The unit is set as the text of the box and does not become an entry in its list.
    QCOMPARE(combo("cbunit")->count(), 0);
    QCOMPARE(fx_->participants().currentRow(), 1);
}

void TestParticipantEditDialog::saveWritesTheParticipantFound_data() {
    QTest::addColumn<bool>("another");
    QTest::newRow("Yes") << true;
    QTest::newRow("No") << false;
}

// Changes one box of each kind, then compares the whole row and its neighbours, so a write to a
// wrong field or a wrong participant shows up.
void TestParticipantEditDialog::saveWritesTheParticipantFound() {
    QFETCH(bool, another);
    fx_->data.insert(QStringLiteral("Tdnp"), threeParticipants());
    const QList<QStringList> before = fx_->data.rows(QStringLiteral("Tdnp"));
    QVERIFY(open());
    lookUp(QStringLiteral("10002"));
    type(QStringLiteral("txtnama"), QStringLiteral(" Budi Santoso "));
    type(QStringLiteral("txtalamat"), QStringLiteral("Jl. Anggrek 2"));
    type(QStringLiteral("cbunit"), QStringLiteral("Unit Baru"));
    child<QDateEdit>(QStringLiteral("dt1"))->setDate(QDate(1979, 7, 8));
    // Runs while the question is on the screen and finds the new address in row 1, the row of
    // 10002: the write comes before the question.
    fx_->messages.onShow = [this](const Message&) {
        QCOMPARE(fx_->data.rows(QStringLiteral("Tdnp")).at(1).at(Tdnp::Alamat), QStringLiteral("Jl. Anggrek 2"));
    };
    fx_->messages.answerNext(another ? MessageAnswer::Yes : MessageAnswer::No);
    clickSimpan();

    const QList<QStringList> after = fx_->data.rows(QStringLiteral("Tdnp"));
    // Fields that were not touched come back as they were, among them the training date
    // 2004-09-02, which has no box here. The spaces around the name are kept.
    QCOMPARE(after.at(1), (QStringList{"10002", "P0002", " Budi Santoso ", "Garut", "1979-07-08", "2004-09-02",
                                       "Jl. Anggrek 2", "022-2", "SMA", "Unit Baru", "K3"}));
    QCOMPARE(after.at(0), before.at(0));
    QCOMPARE(after.at(2), before.at(2));
    QCOMPARE(fx_->messages.texts(), QStringList{"Masih ada data baru?"});
    QCOMPARE(fx_->messages.last().title, QStringLiteral("Perhatian"));
    QCOMPARE(fx_->messages.last().icon, MessageIcon::None);
    QCOMPARE(fx_->messages.last().buttons, MessageButtons::YesNo);
    // Saving does not move the shared source; it stays on the edited record.
    QCOMPARE(fx_->participants().currentRow(), 1);
    QCOMPARE(fx_->participants().text(Tdnp::Nama_Peserta), QStringLiteral(" Budi Santoso "));
    if (!another) {
        QVERIFY(!fx_->windows.find(dialogName));
        return;
    }
    for (const QString& name : textBoxes)
        QCOMPARE(text(name)->text(), QString());
    QCOMPARE(combo("cbunit")->currentText(), QString());
    QCOMPARE(combo("cbmateri")->currentText(), QString());
    // Only the texts are cleared; the picker keeps the date of the participant just saved.
    QCOMPARE(child<QDateEdit>(QStringLiteral("dt1"))->date(), QDate(1979, 7, 8));
    QCOMPARE(ParticipantFixture::focusName(), QStringLiteral("txtnip"));
}

// The save goes to the record the lookup found, not to the one whose NIP stands in the box. A save
// that searched by txtnip would look for 30003 and find nobody.
void TestParticipantEditDialog::changedNipIsStored() {
    fx_->data.insert(QStringLiteral("Tdnp"), threeParticipants());
    QVERIFY(open());
    lookUp(QStringLiteral("10003"));
    type(QStringLiteral("txtnip"), QStringLiteral("30003"));
    clickSimpan();
    const QList<QStringList> rows = fx_->data.rows(QStringLiteral("Tdnp"));
    QCOMPARE(rows.at(2).at(Tdnp::NIP), QStringLiteral("30003"));
    QCOMPARE(rows.at(2).at(Tdnp::Nama_Peserta), QStringLiteral("Citra"));
    QCOMPARE(rows.at(0).at(Tdnp::NIP), QStringLiteral("10001"));
    QCOMPARE(rows.at(1).at(Tdnp::NIP), QStringLiteral("10002"));
}

// Each row breaks the link between lookup and save in a different way. The string only selects the
// branch in the test that sets up the situation.
void TestParticipantEditDialog::saveWithoutAParticipantFoundWritesNothing_data() {
    QTest::addColumn<QString>("situation");
    QTest::newRow("before any lookup") << "none";
    QTest::newRow("after a lookup that found nothing") << "not found";
    QTest::newRow("after a save") << "saved";
    QTest::newRow("browse window moved away") << "moved";
    QTest::newRow("browse window moved away and back after a change") << "changed";
    QTest::newRow("browse window closed and loaded afresh") << "reloaded";
}

void TestParticipantEditDialog::saveWithoutAParticipantFoundWritesNothing() {
    QFETCH(QString, situation);
    fx_->data.insert(QStringLiteral("Tdnp"), threeParticipants());
    QVERIFY(open());
    if (situation == QLatin1String("none")) {
        // The browse window stands on its first participant; the boxes show nothing of it.
        fx_->participants();
        // A text typed without any lookup must not land in the record that happens to be current.
        type(QStringLiteral("txtnama"), QStringLiteral("Tertimpa"));
    } else if (situation == QLatin1String("not found")) {
        lookUp(QStringLiteral("10001"));
        lookUp(QStringLiteral("99999"));
    } else if (situation == QLatin1String("saved")) {
        lookUp(QStringLiteral("10001"));
        // Yes keeps the dialog open. The save has used up the lookup, so what is typed next
        // belongs to no participant.
        fx_->messages.answerNext(MessageAnswer::Yes);
        clickSimpan();
        type(QStringLiteral("txtnama"), QStringLiteral("Tertimpa"));
    } else if (situation == QLatin1String("moved")) {
        lookUp(QStringLiteral("10001"));
        // Now 10002 is current while the boxes show 10001; a save that simply wrote to the current
        // record would overwrite the wrong person.
        fx_->participants().moveNext();
    } else if (situation == QLatin1String("changed")) {
        lookUp(QStringLiteral("10001"));
        // Alters the record through the shared source after the boxes were filled. They still show
        // "Ani", so saving from them would work with outdated values.
        changeCurrent(fx_->participants(), {{Tdnp::Nama_Peserta, QStringLiteral("Ani Diubah")}});
    } else {
        fx_->windows.open(QStringLiteral("frmdnp"));
        lookUp(QStringLiteral("10001"));
        // The source that the lookup moved goes with the window. The one loaded next is another,
        // and its current record must not pass for the participant found.
        fx_->closeBrowseWindow();
    }
    const QList<QStringList> before = fx_->data.rows(QStringLiteral("Tdnp"));
    // In the last situation this call is also what loads the new source, ahead of the click.
    const int currentBefore = fx_->participants().currentRow();
    // Drops the messages of the preparation, such as "Data Tidak Ada" or the question after the
    // first save, so that the count below covers this click alone.
    fx_->messages.clear();
    clickSimpan();

    QCOMPARE(fx_->data.rows(QStringLiteral("Tdnp")), before);
    QCOMPARE(fx_->messages.messages.size(), 1);
    QVERIFY(fx_->messages.last().text.contains(QStringLiteral("NIP")));
    QCOMPARE(fx_->messages.last().title, QStringLiteral("PERHATIAN"));
    QCOMPARE(fx_->messages.last().icon, MessageIcon::Information);
    QCOMPARE(fx_->messages.last().buttons, MessageButtons::Ok);
    // The refusal must not move the browse window either.
    QCOMPARE(fx_->participants().currentRow(), currentBefore);
    QVERIFY(dialog_->isVisible());

    // A fresh lookup makes SIMPAN work again.
    lookUp(QStringLiteral("10001"));
    type(QStringLiteral("txttelp"), QStringLiteral("0800"));
    fx_->messages.answerNext(MessageAnswer::Yes);
    clickSimpan();
    QCOMPARE(fx_->data.rows(QStringLiteral("Tdnp")).at(0).at(Tdnp::Telepon), QStringLiteral("0800"));
}

// Differs from the refusals above in that the participant was found and only the database says no,
// so the lookup has to stay valid.
void TestParticipantEditDialog::refusedSaveLeavesNothingPendingAndKeepsTheTexts() {
    fx_->data.insert(QStringLiteral("Tdnp"), threeParticipants());
    const QList<QStringList> before = fx_->data.rows(QStringLiteral("Tdnp"));
    QVERIFY(open());
    lookUp(QStringLiteral("10001"));
    type(QStringLiteral("txtnama"), QStringLiteral("Ani Baru"));
    fx_->data.holdWriteLock();
    clickSimpan();

    QCOMPARE(fx_->messages.messages.size(), 1);
    QCOMPARE(fx_->messages.last().icon, MessageIcon::Critical);
    QCOMPARE(fx_->data.rows(QStringLiteral("Tdnp")), before);
    // The shared source shows the stored name again while the box keeps the typed one: the change
    // is withdrawn from the record, not from the form.
    QCOMPARE(fx_->participants().text(Tdnp::Nama_Peserta), QStringLiteral("Ani"));
    QCOMPARE(text(QStringLiteral("txtnama"))->text(), QStringLiteral("Ani Baru"));
    QCOMPARE(text(QStringLiteral("txtnip"))->text(), QStringLiteral("10001"));
    QVERIFY(dialog_->isVisible());

    fx_->data.releaseWriteLock();
    fx_->messages.answerNext(MessageAnswer::Yes);
    // No second lookup in between: once writes are possible again, the same boxes go to the same
    // participant.
    clickSimpan();
    QCOMPARE(fx_->data.rows(QStringLiteral("Tdnp")).at(0).at(Tdnp::Nama_Peserta), QStringLiteral("Ani Baru"));
}

// The SQL runs directly on the database, so neither the shared source nor the dialog hears of it
// until the save. The second column is the part of the message that tells a change from a
// deletion.
void TestParticipantEditDialog::aParticipantChangedElsewhereIsToldOnceAndNotOverwritten_data() {
    QTest::addColumn<QString>("elsewhere");
    QTest::addColumn<QString>("told");
    QTest::newRow("changed") << "UPDATE Tdnp SET Telepon = '0811' WHERE NIP = '10001'"
                             << "sudah diubah di tempat lain";
    QTest::newRow("deleted") << "DELETE FROM Tdnp WHERE NIP = '10001'"
                             << "sudah dihapus di tempat lain";
}

void TestParticipantEditDialog::aParticipantChangedElsewhereIsToldOnceAndNotOverwritten() {
    QFETCH(QString, elsewhere);
    QFETCH(QString, told);
    fx_->data.insert(QStringLiteral("Tdnp"), threeParticipants());
    QVERIFY(open());
    lookUp(QStringLiteral("10001"));
    type(QStringLiteral("txtnama"), QStringLiteral("Ani Baru"));
    fx_->data.exec(elsewhere);
    // Taken after the outside change, because that is the state to be preserved: the phone number
    // 0811 in one row of data, two remaining participants in the other.
    const QList<QStringList> before = fx_->data.rows(QStringLiteral("Tdnp"));
    fx_->messages.clear();
    clickSimpan();

    QCOMPARE(fx_->messages.messages.size(), 1);
    QVERIFY2(fx_->messages.last().text.contains(told), qPrintable(fx_->messages.last().text));
    // The detail names the field and the value that could not be stored, so the clerk's entry can
    // be read there.
    QVERIFY2(fx_->messages.last().detail.contains(QStringLiteral("Nama_Peserta: Ani Baru")),
             qPrintable(fx_->messages.last().detail));
    QCOMPARE(text(QStringLiteral("txtnama"))->text(), QStringLiteral("Ani Baru"));
    QVERIFY(dialog_->isVisible());

    // A second SIMPAN does not write the boxes over the other change: the participant is looked up again.
    fx_->messages.clear();
    clickSimpan();
    // Unlike a locked database, a change from outside ends the lookup: the second click only
    // brings the PERHATIAN box, and the table stays as it was.
    QCOMPARE(fx_->data.rows(QStringLiteral("Tdnp")), before);
    QCOMPARE(fx_->messages.messages.size(), 1);
    QCOMPARE(fx_->messages.last().title, QStringLiteral("PERHATIAN"));
    QVERIFY(dialog_->isVisible());
}

// A box is written back only when the clerk has changed it, as some values lose something on the
// way into a box: a missing date, a time of day, an NPP above the limit.
void TestParticipantEditDialog::untouchedBoxesKeepWhatTheyCannotShow() {
    fx_->data.insert(QStringLiteral("Tdnp"), threeParticipants());
    // Written by another program: a time of day with the date of birth, an NPP longer than the box
    // takes, which it shows whole.
    fx_->data.exec(QStringLiteral("UPDATE Tdnp SET Tanggal_Lahir = '1980-02-03 07:30:00', NPP = 'P000123' "
                                  "WHERE NIP = '10001'"));
    QVERIFY(open());
    // Shows Citra's 1982-12-31 first, so that a picker that kept the previous participant's date
    // would be noticed.
    lookUp(QStringLiteral("10003"));
    lookUp(QStringLiteral("10002"));
    // 10002 has no date of birth, and the picker falls back to the day it opens with.
    QCOMPARE(child<QDateEdit>(QStringLiteral("dt1"))->date(), QDate(2004, 8, 1));
    type(QStringLiteral("txtpend"), QStringLiteral("D3"));
    fx_->messages.answerNext(MessageAnswer::Yes);
    clickSimpan();
    // The date stays missing. Writing back what the picker shows would have given the participant
    // 2004-08-01 as a date of birth.
    QCOMPARE(fx_->data.rows(QStringLiteral("Tdnp")).at(1),
             (QStringList{"10002", "P0002", "Budi", "Garut", "<NULL>", "2004-09-02", "", "022-2", "D3", "Umum", "K3"}));

    lookUp(QStringLiteral("10001"));
    QCOMPARE(text(QStringLiteral("txtnpp"))->text(), QStringLiteral("P000123"));
    QCOMPARE(child<QDateEdit>(QStringLiteral("dt1"))->date(), QDate(1980, 2, 3));
    fx_->messages.answerNext(MessageAnswer::Yes);
    clickSimpan();
    // The first five fields run from the NIP to the date of birth. The picker shows only the day,
    // yet 07:30:00 survives, and the seven characters of the NPP are not cut to five.
    QCOMPARE(fx_->data.rows(QStringLiteral("Tdnp")).at(0).mid(0, 5),
             (QStringList{"10001", "P000123", "Ani", "Bandung", "1980-02-03 07:30:00"}));

    // What the clerk types or picks is stored.
    lookUp(QStringLiteral("10001"));
    type(QStringLiteral("txtnpp"), QStringLiteral("P0009"));
    fx_->messages.answerNext(MessageAnswer::Yes);
    clickSimpan();
    QCOMPARE(fx_->data.rows(QStringLiteral("Tdnp")).at(0).at(Tdnp::NPP), QStringLiteral("P0009"));
    lookUp(QStringLiteral("10002"));
    // The same record whose missing date was left alone above: once a day is picked, it counts as
    // a change and is stored.
    child<QDateEdit>(QStringLiteral("dt1"))->setDate(QDate(1981, 1, 1));
    fx_->messages.answerNext(MessageAnswer::Yes);
    clickSimpan();
    QCOMPARE(fx_->data.rows(QStringLiteral("Tdnp")).at(1).at(Tdnp::Tanggal_Lahir), QStringLiteral("1981-01-01"));
}

// The limit of five must stop further typing without shortening a longer value that was already
// stored.
void TestParticipantEditDialog::aStoredValuePastTheLimitTakesNoMore() {
    fx_->data.insert(QStringLiteral("Tdnp"), threeParticipants());
    fx_->data.exec(QStringLiteral("UPDATE Tdnp SET NPP = 'P001234' WHERE NIP = '10001'"));
    QVERIFY(open());
    lookUp(QStringLiteral("10001"));
    QLineEdit* npp = text(QStringLiteral("txtnpp"));
    // A successful lookup moves the focus to txtnpp, so the keys below go where the clerk's would.
    QCOMPARE(QApplication::focusWidget(), npp);
    QTest::keyClick(npp, Qt::Key_End);
    // With seven characters the box is past its limit already: the 9 is refused and nothing is cut
    // off.
    QTest::keyClick(npp, Qt::Key_9);
    QCOMPARE(npp->text(), QStringLiteral("P001234"));
    // Yes also keeps the dialog open, which the npp pointer needs for the second half of the test.
    fx_->messages.answerNext(MessageAnswer::Yes);
    clickSimpan();
    QCOMPARE(fx_->data.rows(QStringLiteral("Tdnp")).at(0).at(Tdnp::NPP), QStringLiteral("P001234"));
    // Shortened by the clerk, it is stored as the box shows it.
    lookUp(QStringLiteral("10001"));
    QTest::keyClick(npp, Qt::Key_End);
    QTest::keyClick(npp, Qt::Key_Backspace);
    // Backspace leaves "P00123", six characters and still more than five, so the 8 is refused as
    // well.
    QTest::keyClick(npp, Qt::Key_8);
    QCOMPARE(npp->text(), QStringLiteral("P00123"));
    fx_->messages.answerNext(MessageAnswer::Yes);
    clickSimpan();
    // Removing a character was a change by the clerk, so the box is stored as it stands, even
    // though six characters are more than could be typed.
    QCOMPARE(fx_->data.rows(QStringLiteral("Tdnp")).at(0).at(Tdnp::NPP), QStringLiteral("P00123"));
}

// Brings its own main(), so this test has to be built as a program separate from the one for the
// new participant dialog.
QTEST_MAIN(TestParticipantEditDialog)
#include "tst_participanteditdialog.moc"
