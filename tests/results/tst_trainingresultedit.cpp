/*
 * Drives frmeditspp by keys and clicks and checks what it shows, what it asks and what ends up in
 * the table Tspp. A test usually adds results, opens the dialog, enters a NIP to find one, changes
 * some boxes and clicks OK, then compares the table's rows and the recorded messages. foundRow()
 * ties these steps together: it is the zero-based row of the found result, or -1, and OK writes
 * only when a result has been found. An answer to the dialog's question has to be queued with
 * answerNext() before the click that raises it.
 */
#include "ResultDialogFixture.h"

namespace {
// Tells the clerk to find the data first by typing a NIP and pressing Enter. It is compared in
// full, so new wording in the dialog must be copied here.
const QString noFoundResult = QStringLiteral("Cari dulu data yang akan diubah dengan mengetik NIP lalu tekan Enter.");
}

// frmeditspp: the opening verdict, the lookup, and OK writing into the found result only.
class TestTrainingResultEdit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensWithTheFirstVerdict_data();
    void opensWithTheFirstVerdict();
    void looksUpTheTypedNip();
    void lookupInAnEmptyTableDoesNothing();
    void okWithoutTouchingTheVerdictKeepsIt_data();
    void okWithoutTouchingTheVerdictKeepsIt();
    void okWritesEveryFieldAndANipTypedOverTheFoundOne();
    void afterYesNothingIsFoundUntilTheNextLookup();
    void aResultWithoutACompletionDateKeepsItsOwn_data();
    void aResultWithoutACompletionDateKeepsItsOwn();
    void okWithoutAFoundResultWritesNothing_data();
    void okWithoutAFoundResultWritesNothing();
    void resultChangedElsewhereIsNotOverwritten_data();
    void resultChangedElsewhereIsNotOverwritten();
};

void TestTrainingResultEdit::opensWithTheFirstVerdict_data() {
    // One flag per result, in table order. The two filled rows hold opposite flags, so a dialog
    // that read the last result instead of the first would fail.
    QTest::addColumn<QList<bool>>("verdicts");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty table") << QList<bool>{} << "";
    QTest::newRow("first passed") << QList<bool>{true, false} << "LULUS";
    QTest::newRow("first failed") << QList<bool>{false, true} << "TIDAK LULUS";
}

void TestTrainingResultEdit::opensWithTheFirstVerdict() {
    QFETCH(QList<bool>, verdicts);
    QFETCH(QString, shown);
    ResultDialogFixture f;
    // Results go in before the dialog opens, because the opening verdict is taken from the table.
    // The NIPs run A0, A1 and so on.
    for (qsizetype i = 0; i < verdicts.size(); ++i)
        f.addResult(QStringLiteral("A%1").arg(i), QStringLiteral("Nama"), verdicts[i]);
    TrainingResultEditDialog* dialog = f.openEdit();
    QCOMPARE(ResultDialogFixture::verdictBox(dialog)->currentText(), shown);
    // Only the verdict comes from the first result. The text boxes stay empty and nothing counts
    // as found, so OK cannot write into that result yet.
    QCOMPARE(ResultDialogFixture::boxTexts(dialog), QStringList(5, QString()));
    QCOMPARE(ResultDialogFixture::focused(), QStringLiteral("dt1"));
    QCOMPARE(dialog->foundRow(), -1);
}

void TestTrainingResultEdit::looksUpTheTypedNip() {
    ResultDialogFixture f;
    f.addResult(QStringLiteral("A1"), QStringLiteral("Ani"), false);
    // The apostrophe would end a string literal in SQL text, so finding this NIP shows that the
    // lookup handles it as plain data. The verdict differs from that of the first result, so LULUS
    // can only come from the lookup.
    f.data.insert(QStringLiteral("Tspp"), {{"B'2", "Budi", "Gudang", "K3", "15/07/2004 09:00:00", "2004-10-01", true}});
    TrainingResultEditDialog* dialog = f.openEdit();

    ResultDialogFixture::enterNip(dialog, QStringLiteral("B'2"));
    QVERIFY(f.messages.messages.isEmpty());
    QCOMPARE(dialog->foundRow(), 1);
    // The training date is free text and comes back exactly as stored, with its time of day.
    QCOMPARE(ResultDialogFixture::boxTexts(dialog),
             (QStringList{"B'2", "Budi", "Gudang", "K3", "15/07/2004 09:00:00"}));
    QCOMPARE(ResultDialogFixture::dateBox(dialog)->date(), QDate(2004, 10, 1));
    QCOMPARE(ResultDialogFixture::verdictBox(dialog)->currentText(), QStringLiteral("LULUS"));
    QCOMPARE(ResultDialogFixture::focused(), QStringLiteral("txtnip"));

    // A NIP without a result leaves the boxes as they were and no found result. The keypad's Enter
    // gives the same key code as the main one.
    QLineEdit* txtnip = ResultDialogFixture::box(dialog, "txtnip");
    // Key presses add to what the box holds, so the found NIP has to go first.
    txtnip->clear();
    // B is only the beginning of the stored B'2; the lookup must match the whole NIP, not a
    // prefix.
    QTest::keyClick(txtnip, 'B');
    QTest::keyClick(txtnip, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(f.messages.texts(), QStringList{"Data Tidak Ada"});
    QCOMPARE(f.messages.last().icon, MessageIcon::None);
    QCOMPARE(f.messages.last().title, QString());
    QCOMPARE(ResultDialogFixture::boxTexts(dialog), (QStringList{"B", "Budi", "Gudang", "K3", "15/07/2004 09:00:00"}));
    QCOMPARE(ResultDialogFixture::verdictBox(dialog)->currentText(), QStringLiteral("LULUS"));
    // The other boxes still show Budi, yet the earlier found row is given up, so OK cannot write
    // the mixed contents into his result.
    QCOMPARE(dialog->foundRow(), -1);
    QCOMPARE(ResultDialogFixture::focused(), QStringLiteral("txtnip"));

    // Keys other than Enter do nothing.
    f.messages.clear();
    QTest::keyClicks(txtnip, QStringLiteral("A1"));
    QVERIFY(f.messages.messages.isEmpty());
    QCOMPARE(dialog->foundRow(), -1);
}

void TestTrainingResultEdit::lookupInAnEmptyTableDoesNothing() {
    ResultDialogFixture f;
    TrainingResultEditDialog* dialog = f.openEdit();
    // This text shows whether the lookup touches the boxes. With an empty table not even "Data
    // Tidak Ada" appears, unlike a failed lookup in a filled one.
    ResultDialogFixture::box(dialog, "txtnama")->setText(QStringLiteral("ketikan"));
    ResultDialogFixture::enterNip(dialog, QStringLiteral("A1"));
    QVERIFY(f.messages.messages.isEmpty());
    QCOMPARE(ResultDialogFixture::boxTexts(dialog), (QStringList{"A1", "ketikan", "", "", ""}));
    QCOMPARE(ResultDialogFixture::verdictBox(dialog)->currentText(), QString());
    QCOMPARE(dialog->foundRow(), -1);
}

void TestTrainingResultEdit::okWithoutTouchingTheVerdictKeepsIt_data() {
    QTest::addColumn<bool>("passed");
    QTest::newRow("LULUS") << true;
    QTest::newRow("TIDAK LULUS") << false;
}

void TestTrainingResultEdit::okWithoutTouchingTheVerdictKeepsIt() {
    QFETCH(bool, passed);
    ResultDialogFixture f;
    // The first result has the opposite verdict, and the dialog opens with it. For passed = true
    // it opens with TIDAK LULUS, so the lookup must switch the box to LULUS before OK, or the
    // wrong verdict would be stored.
    f.addResult(QStringLiteral("Z0"), QStringLiteral("Zaki"), !passed);
    f.addResult(QStringLiteral("A1"), QStringLiteral("Ani"), passed);
    const QList<QStringList> before = f.data.rows(QStringLiteral("Tspp"));
    TrainingResultEditDialog* dialog = f.openEdit();
    ResultDialogFixture::enterNip(dialog, QStringLiteral("A1"));
    QCOMPARE(ResultDialogFixture::verdictBox(dialog)->currentText(), passed ? "LULUS" : "TIDAK LULUS");
    ResultDialogFixture::click(dialog, "cmdok");
    QCOMPARE(f.data.rows(QStringLiteral("Tspp")), before);
    QCOMPARE(f.messages.texts(), QStringList{"Masih ada data baru?"});
    QCOMPARE(f.messages.last().title, QStringLiteral("Perhatian"));
    QCOMPARE(f.messages.last().buttons, MessageButtons::YesNo);
    // With no answer queued the dialog closes after the question; a queued Yes keeps it open.
    QVERIFY(!f.isOpen(QStringLiteral("frmeditspp")));
}

void TestTrainingResultEdit::okWritesEveryFieldAndANipTypedOverTheFoundOne() {
    ResultDialogFixture f;
    f.addResult(QStringLiteral("A1"), QStringLiteral("Ani"), true);
    f.addResult(QStringLiteral("B2"), QStringLiteral("Budi"), true);
    // C3 is already taken by another result, so the NIP typed below becomes a duplicate. The save
    // must go by the found row: a save that went by the typed NIP would hit Cici.
    f.addResult(QStringLiteral("C3"), QStringLiteral("Cici"), true);
    TrainingResultEditDialog* dialog = f.openEdit();
    ResultDialogFixture::enterNip(dialog, QStringLiteral("B2"));
    QLineEdit* txtnip = ResultDialogFixture::box(dialog, "txtnip");
    txtnip->clear();
    // Typing over the NIP does not look anything up until Enter, which is not pressed.
    QTest::keyClicks(txtnip, QStringLiteral("C3"));
    ResultDialogFixture::box(dialog, "txtnama")->setText(QStringLiteral("Budi Santoso"));
    // Not a date at all; the box takes any text and it is stored as typed.
    ResultDialogFixture::box(dialog, "txttgl")->setText(QStringLiteral("awal Juli"));
    ResultDialogFixture::dateBox(dialog)->setDate(QDate(2005, 1, 31));
    QComboBox* cbo1 = ResultDialogFixture::verdictBox(dialog);
    cbo1->setFocus();
    // Selecting the old verdict makes the typed text replace it instead of joining it.
    cbo1->lineEdit()->selectAll();
    // The trailing space makes this differ from the entry LULUS, and the row is expected to end in
    // 0. Text that merely resembles the passing verdict does not count as passed.
    QTest::keyClicks(cbo1->lineEdit(), QStringLiteral("LULUS "));
    ResultDialogFixture::click(dialog, "cmdok");

    const QList<QStringList> rows = f.data.rows(QStringLiteral("Tspp"));
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0].value(Tspp::NIP), QStringLiteral("A1"));
    // Row 1 changes in place and no row is added. Unit and Materi were not touched and are written
    // back as they were; the date is stored as year-month-day.
    QCOMPARE(rows[1], (QStringList{"C3", "Budi Santoso", "Unit B2", "Materi B2", "awal Juli", "2005-01-31", "0"}));
    QCOMPARE(rows[2], (QStringList{"C3", "Cici", "Unit C3", "Materi C3", "01/07/2004", "2004-09-30", "1"}));
}

void TestTrainingResultEdit::afterYesNothingIsFoundUntilTheNextLookup() {
    ResultDialogFixture f;
    f.addResult(QStringLiteral("A1"), QStringLiteral("Ani"), true);
    f.addResult(QStringLiteral("B2"), QStringLiteral("Budi"), true);
    TrainingResultEditDialog* dialog = f.openEdit();
    ResultDialogFixture::enterNip(dialog, QStringLiteral("B2"));
    // Yes means that more results follow, so the dialog stays open with its boxes emptied.
    f.messages.answerNext(MessageAnswer::Yes);
    ResultDialogFixture::click(dialog, "cmdok");
    QVERIFY(f.isOpen(QStringLiteral("frmeditspp")));
    QCOMPARE(ResultDialogFixture::boxTexts(dialog), QStringList(5, QString()));
    QCOMPARE(ResultDialogFixture::verdictBox(dialog)->currentText(), QString());
    // The date box is not emptied with the others: it keeps the completion date of the result just
    // saved.
    QCOMPARE(ResultDialogFixture::dateBox(dialog)->date(), QDate(2004, 9, 30));
    QCOMPARE(ResultDialogFixture::focused(), QStringLiteral("txtnip"));
    QCOMPARE(dialog->foundRow(), -1);

    // A second OK on the emptied boxes writes nothing over the result just changed, and says why.
    const QList<QStringList> before = f.data.rows(QStringLiteral("Tspp"));
    f.messages.clear();
    ResultDialogFixture::click(dialog, "cmdok");
    QCOMPARE(f.data.rows(QStringLiteral("Tspp")), before);
    QCOMPARE(f.messages.texts(), QStringList{noFoundResult});
    QVERIFY(f.isOpen(QStringLiteral("frmeditspp")));

    // The next lookup finds again, and OK writes into what it found.
    ResultDialogFixture::enterNip(dialog, QStringLiteral("A1"));
    // A1 was added first, so its row is 0, while B2 before it was row 1.
    QCOMPARE(dialog->foundRow(), 0);
    ResultDialogFixture::box(dialog, "txtnama")->setText(QStringLiteral("Ani Lestari"));
    ResultDialogFixture::click(dialog, "cmdok");
    QCOMPARE(f.data.rows(QStringLiteral("Tspp")).value(0).value(Tspp::Nama), QStringLiteral("Ani Lestari"));
}

void TestTrainingResultEdit::aResultWithoutACompletionDateKeepsItsOwn_data() {
    // A QVariant lets one column carry a null, a text that is no date, and a date with a time.
    QTest::addColumn<QVariant>("stored"); // Selesai_Pelatihan of the second result
    QTest::addColumn<QDate>("shown");
    QTest::newRow("empty") << QVariant() << QDate(2004, 8, 11);
    QTest::newRow("not a date, left by another tool") << QVariant(QStringLiteral("belum")) << QDate(2004, 8, 11);
    // The box shows only the day, so writing it back unasked would lose 14:30:00. OK must leave
    // the stored value alone unless the date was changed.
    QTest::newRow("with a time of day") << QVariant(QStringLiteral("2004-10-05 14:30:00")) << QDate(2004, 10, 5);
}

void TestTrainingResultEdit::aResultWithoutACompletionDateKeepsItsOwn() {
    QFETCH(QVariant, stored);
    QFETCH(QDate, shown);
    ResultDialogFixture f;
    f.addResult(QStringLiteral("A1"), QStringLiteral("Ani"), true);
    f.data.insert(QStringLiteral("Tspp"), {{"B2", "Budi", "Unit B2", "Materi B2", "01/07/2004", stored, true}});
    TrainingResultEditDialog* dialog = f.openEdit();
    QDateEdit* dt1 = ResultDialogFixture::dateBox(dialog);
    // The result looked up before has a date of its own, which must not be carried over.
    ResultDialogFixture::enterNip(dialog, QStringLiteral("A1"));
    QCOMPARE(dt1->date(), QDate(2004, 9, 30));
    ResultDialogFixture::enterNip(dialog, QStringLiteral("B2"));
    QCOMPARE(dt1->date(), shown);
    // Yes keeps the dialog open for the second half of the test.
    f.messages.answerNext(MessageAnswer::Yes);
    ResultDialogFixture::click(dialog, "cmdok");
    // rows() gives every value as text, and a null reads as <NULL>.
    const QString asStored = stored.isNull() ? QStringLiteral("<NULL>") : stored.toString();
    QCOMPARE(f.data.rows(QStringLiteral("Tspp")).value(1).value(Tspp::Selesai_Pelatihan), asStored);

    // A date the clerk picks is stored.
    ResultDialogFixture::enterNip(dialog, QStringLiteral("B2"));
    // This day differs from each date shown above, so the dialog can tell that it was changed. The
    // second OK needs no queued answer, since the dialog is not used again.
    dt1->setDate(QDate(2004, 12, 1));
    ResultDialogFixture::click(dialog, "cmdok");
    QCOMPARE(f.data.rows(QStringLiteral("Tspp")).value(1).value(Tspp::Selesai_Pelatihan), QStringLiteral("2004-12-01"));
}

void TestTrainingResultEdit::okWithoutAFoundResultWritesNothing_data() {
    // NIPs to look up in turn, separated by commas. No result has the NIP Z9.
    QTest::addColumn<QString>("lookup");
    QTest::newRow("at opening") << "";
    QTest::newRow("after a lookup that found nothing") << "Z9";
    QTest::newRow("after a found, then a lookup that found nothing") << "A1,Z9";
}

void TestTrainingResultEdit::okWithoutAFoundResultWritesNothing() {
    QFETCH(QString, lookup);
    ResultDialogFixture f;
    f.addResult(QStringLiteral("A1"), QStringLiteral("Ani"), true);
    const QList<QStringList> before = f.data.rows(QStringLiteral("Tspp"));
    TrainingResultEditDialog* dialog = f.openEdit();
    // "A1,Z9" gives two lookups. The empty text gives none because empty parts are skipped, so the
    // dialog stays as it opened.
    for (const QString& nip : lookup.split(QLatin1Char(','), Qt::SkipEmptyParts))
        ResultDialogFixture::enterNip(dialog, nip);
    // Drops the "Data Tidak Ada" of a failed lookup, so that only the message raised by OK is
    // compared below.
    f.messages.clear();
    ResultDialogFixture::box(dialog, "txtnama")->setText(QStringLiteral("ketikan"));
    ResultDialogFixture::click(dialog, "cmdok");

    QCOMPARE(f.data.rows(QStringLiteral("Tspp")), before);
    QCOMPARE(f.messages.texts(), QStringList{noFoundResult});
    QCOMPARE(f.messages.last().icon, MessageIcon::None);
    QCOMPARE(f.messages.last().title, QString());
    QVERIFY(f.isOpen(QStringLiteral("frmeditspp")));
    // The refusal must not cost the clerk any typing, and the focus moves to the NIP box, where a
    // lookup starts.
    QCOMPARE(ResultDialogFixture::box(dialog, "txtnama")->text(), QStringLiteral("ketikan"));
    QCOMPARE(ResultDialogFixture::focused(), QStringLiteral("txtnip"));
}

void TestTrainingResultEdit::resultChangedElsewhereIsNotOverwritten_data() {
    QTest::addColumn<QString>("elsewhere");
    // Part of the expected message, saying that the result was changed or deleted elsewhere.
    QTest::addColumn<QString>("told");
    QTest::newRow("changed") << "UPDATE Tspp SET Nama = 'Ani Lain' WHERE NIP = 'A1'"
                             << "sudah diubah di tempat lain";
    QTest::newRow("deleted") << "DELETE FROM Tspp WHERE NIP = 'A1'"
                             << "sudah dihapus di tempat lain";
}

void TestTrainingResultEdit::resultChangedElsewhereIsNotOverwritten() {
    QFETCH(QString, elsewhere);
    QFETCH(QString, told);
    ResultDialogFixture f;
    // Neither statement touches Z0, so the last step still has a result to find.
    f.addResult(QStringLiteral("Z0"), QStringLiteral("Zaki"), false);
    f.addResult(QStringLiteral("A1"), QStringLiteral("Ani"), true);
    TrainingResultEditDialog* dialog = f.openEdit();
    ResultDialogFixture::enterNip(dialog, QStringLiteral("A1"));
    ResultDialogFixture::box(dialog, "txtnama")->setText(QStringLiteral("Ani Koreksi"));
    // The order matters: the change comes after the lookup has read A1 and before OK, so the
    // dialog works from values that are out of date.
    f.data.exec(elsewhere);
    // Taken after the outside change, so the comparison shows that this change survives OK.
    const QList<QStringList> before = f.data.rows(QStringLiteral("Tspp"));

    ResultDialogFixture::click(dialog, "cmdok");
    QCOMPARE(f.data.rows(QStringLiteral("Tspp")), before);
    // Just the error: the question about more data does not follow a save that failed.
    QCOMPARE(f.messages.messages.size(), 1);
    QCOMPARE(f.messages.last().icon, MessageIcon::Critical);
    QVERIFY2(f.messages.last().text.contains(told), qPrintable(f.messages.last().text));
    // The detail repeats what the clerk entered, and the boxes keep it as well.
    QVERIFY2(f.messages.last().detail.contains(QStringLiteral("Nama: Ani Koreksi")),
             qPrintable(f.messages.last().detail));
    QCOMPARE(ResultDialogFixture::boxTexts(dialog),
             (QStringList{"A1", "Ani Koreksi", "Unit A1", "Materi A1", "01/07/2004"}));
    QVERIFY(f.isOpen(QStringLiteral("frmeditspp")));
    // The boxes no longer show the stored result (a deleted one's row now holds the next result), so
    // OK writes nothing until the clerk looks the result up again.
    f.messages.clear();
    ResultDialogFixture::click(dialog, "cmdok");
    QCOMPARE(f.data.rows(QStringLiteral("Tspp")), before);
    // These words open noFoundResult, so this is the refusal for a missing lookup and not the
    // conflict again.
    QVERIFY2(f.messages.last().text.contains(QStringLiteral("Cari dulu")), qPrintable(f.messages.last().text));

    // Nothing is left pending: the next lookup runs as usual.
    f.messages.clear();
    ResultDialogFixture::enterNip(dialog, QStringLiteral("Z0"));
    QVERIFY(f.messages.messages.isEmpty());
    QCOMPARE(ResultDialogFixture::box(dialog, "txtnama")->text(), QStringLiteral("Zaki"));
}

QTEST_MAIN(TestTrainingResultEdit)
#include "tst_trainingresultedit.moc"
