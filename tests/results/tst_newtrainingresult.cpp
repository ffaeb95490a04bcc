/*
 * Drives the frmaddspp dialog with simulated keys and clicks and checks what the clerk would see:
 * box texts, keyboard focus, message boxes, and the rows that end up in Tspp. Each test builds its
 * own ResultDialogFixture, so no rows, windows or messages carry over from one test to another.
 * Rows needed by the lookups are inserted before the dialog opens. A typical run enters a NIP,
 * lets the dialog copy the participant's fields, clicks cmdok, and then compares the table and the
 * scripted messages.
 */
#include "ResultDialogFixture.h"

// frmaddspp: the two checks on Enter in txtnip, the copy from the participant, and OK.
class TestNewTrainingResult : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensInNipAndEnterFillsTheParticipant();
    // Qt Test pairs a slot with the one of the same name plus _data and runs it once per row, so
    // renaming one of the two means renaming both.
    void checksTheTypedNip_data();
    void checksTheTypedNip();
    void copiesTheTrainingDateInOneTextForm_data();
    void copiesTheTrainingDateInOneTextForm();
    void everyKeyMovesBothRecordSourcesToTheirFirstRecord();
    void takesTheVerdictFromTheExactText_data();
    void takesTheVerdictFromTheExactText();
    void okWithEmptyBoxesStoresEmptyTextsAndAsks();
    void yesKeepsTheDialogForTheNextResult();
    void refusedAppendKeepsTheTextsForASecondTry();
};

void TestNewTrainingResult::opensInNipAndEnterFillsTheParticipant() {
    ResultDialogFixture f;
    f.addParticipant(QStringLiteral("A1"), QStringLiteral("Ani"), QStringLiteral("Keuangan"),
                     QStringLiteral("Akuntansi"));
    NewTrainingResultDialog* dialog = f.openNew();
    // The keys below go to QApplication::focusWidget(), which is null while no window of the
    // program is active. The fixture's open only warns in that case, so the test must stop here
    // before typing into nothing.
    QApplication::setActiveWindow(dialog);
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    QCOMPARE(ResultDialogFixture::focused(), QStringLiteral("txtnip"));
    // What the clerk types first goes into NIP.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("A1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The fixture's default training date, stored as 2004-07-01, is shown day first as 01/07/2004.
    QCOMPARE(ResultDialogFixture::boxTexts(dialog), (QStringList{"A1", "Ani", "Keuangan", "Akuntansi", "01/07/2004"}));
    // Focus skips the four boxes just filled and lands on the first field the clerk still has to
    // set.
    QCOMPARE(ResultDialogFixture::focused(), QStringLiteral("dt1"));
    QVERIFY(f.messages.messages.isEmpty());
}

// An empty message marks a NIP that must be accepted; otherwise it is the one text expected in the
// message box.
void TestNewTrainingResult::checksTheTypedNip_data() {
    QTest::addColumn<bool>("participants");
    QTest::addColumn<bool>("results");
    QTest::addColumn<QString>("nip");
    QTest::addColumn<QString>("message");
    // Two participants, A1 and B'2, of which A1 already has a result when `results` is set.
    QTest::newRow("no participants at all") << false << false << "A1"
                                            << "Anda tidak terdaftar sebagai peserta";
    QTest::newRow("not registered") << true << true << "C3"
                                    << "Anda tidak terdaftar sebagai peserta";
    // A is a prefix of the registered A1, so this row fails if the lookup matches beginnings
    // instead of whole NIPs.
    QTest::newRow("only the first characters") << true << false << "A"
                                               << "Anda tidak terdaftar sebagai peserta";
    QTest::newRow("empty NIP") << true << false << ""
                               << "Anda tidak terdaftar sebagai peserta";
    QTest::newRow("registered, no results at all") << true << false << "A1"
                                                   << "";
    // The apostrophe would end a quoted literal if the NIP were put unescaped into a query or
    // filter. The only stored result belongs to A1, so the duplicate check must stay silent too.
    QTest::newRow("registered, result of another") << true << true << "B'2"
                                                   << "";
    QTest::newRow("registered, has a result") << true << true << "A1"
                                              << "Data sudah ada";
}

void TestNewTrainingResult::checksTheTypedNip() {
    QFETCH(bool, participants);
    QFETCH(bool, results);
    QFETCH(QString, nip);
    QFETCH(QString, message);
    ResultDialogFixture f;
    if (participants) {
        f.addParticipant(QStringLiteral("A1"), QStringLiteral("Ani"), QStringLiteral("Keuangan"),
                         QStringLiteral("Akuntansi"));
        f.addParticipant(QStringLiteral("B'2"), QStringLiteral("Budi"), QStringLiteral("Gudang"), QStringLiteral("K3"),
                         QStringLiteral("2004-07-15"));
    }
    if (results)
        f.addResult(QStringLiteral("A1"), QStringLiteral("Ani"), true);
    NewTrainingResultDialog* dialog = f.openNew();
    // Leftover texts make both outcomes visible: a refused NIP must leave them as they are, an
    // accepted one must overwrite all four.
    ResultDialogFixture::box(dialog, "txtnama")->setText(QStringLiteral("ketikan lama"));
    ResultDialogFixture::box(dialog, "txtunit")->setText(QStringLiteral("u"));
    ResultDialogFixture::box(dialog, "txtmateri")->setText(QStringLiteral("m"));
    ResultDialogFixture::box(dialog, "txttgl")->setText(QStringLiteral("t"));
    const QStringList before = ResultDialogFixture::boxTexts(dialog);

    ResultDialogFixture::enterNip(dialog, nip);

    if (message.isEmpty()) {
        QCOMPARE(f.messages.messages.size(), 0);
        // Only A1 and B'2 occur in the rows without a message, so any NIP other than A1 is taken
        // to be B'2 here. A new accepted NIP needs its own expected texts.
        const QStringList expected = nip == QLatin1String("A1")
                                         ? QStringList{nip, "Ani", "Keuangan", "Akuntansi", "01/07/2004"}
                                         : QStringList{nip, "Budi", "Gudang", "K3", "15/07/2004"};
        QCOMPARE(ResultDialogFixture::boxTexts(dialog), expected);
        QCOMPARE(ResultDialogFixture::focused(), QStringLiteral("dt1"));
    } else {
        // Comparing the whole list also proves that just one box appeared, so a NIP never fails
        // both checks aloud.
        QCOMPARE(f.messages.texts(), QStringList{message});
        QCOMPARE(f.messages.last().icon, MessageIcon::None);
        QCOMPARE(f.messages.last().title, QString());
        QCOMPARE(f.messages.last().buttons, MessageButtons::Ok);
        QStringList expected = before;
        // The snapshot was taken before typing, so only its NIP entry has to be replaced by what
        // was entered.
        expected[0] = nip;
        QCOMPARE(ResultDialogFixture::boxTexts(dialog), expected);
        QCOMPARE(ResultDialogFixture::focused(), QStringLiteral("txtnip"));
    }
    // The checks only read.
    QCOMPARE(f.data.count(QStringLiteral("Tspp")), results ? 1 : 0);
}

// The stored column is a QVariant so that a row can pass a null value, which is different from an
// empty text.
void TestNewTrainingResult::copiesTheTrainingDateInOneTextForm_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("date") << QVariant(QStringLiteral("2004-03-05")) << "05/03/2004";
    // The time is appended only when the stored value has one; compare the row above, which ends
    // after the year.
    QTest::newRow("date with a time of day")
        << QVariant(QStringLiteral("2004-03-05 08:30:15")) << "05/03/2004 08:30:15";
    QTest::newRow("no date") << QVariant() << "";
    // Text that cannot be read as a date is carried over unchanged rather than blanked.
    QTest::newRow("not a date") << QVariant(QStringLiteral("awal Maret")) << "awal Maret";
}

void TestNewTrainingResult::copiesTheTrainingDateInOneTextForm() {
    QFETCH(QVariant, stored);
    QFETCH(QString, shown);
    ResultDialogFixture f;
    f.addParticipant(QStringLiteral("A1"), QStringLiteral("Ani"), QStringLiteral("Keuangan"),
                     QStringLiteral("Akuntansi"), stored);
    NewTrainingResultDialog* dialog = f.openNew();
    ResultDialogFixture::enterNip(dialog, QStringLiteral("A1"));
    QCOMPARE(ResultDialogFixture::boxTexts(dialog), (QStringList{"A1", "Ani", "Keuangan", "Akuntansi", shown}));

    // This click has to come before the edit dialog opens, since that dialog must find the row
    // appended here.
    ResultDialogFixture::click(dialog, "cmdok");
    // dt1 and cbo1 were not touched, so 2004-08-11 and 0 are what OK stores for an untouched date
    // and an empty verdict.
    QCOMPARE(f.data.rows(QStringLiteral("Tspp")),
             (QList<QStringList>{{"A1", "Ani", "Keuangan", "Akuntansi", shown, "2004-08-11", "0"}}));
    // The edit dialog shows the carried text as it was written.
    TrainingResultEditDialog* edit = f.openEdit();
    ResultDialogFixture::enterNip(edit, QStringLiteral("A1"));
    QCOMPARE(ResultDialogFixture::box(edit, "txttgl")->text(), shown);
}

void TestNewTrainingResult::everyKeyMovesBothRecordSourcesToTheirFirstRecord() {
    ResultDialogFixture f;
    for (const char* nip : {"A1", "B2", "C3"})
        f.addParticipant(QString::fromLatin1(nip), QStringLiteral("Nama ") + nip, QStringLiteral("U"),
                         QStringLiteral("M"));
    // Two results let moveLast leave the first record. Their NIPs match no participant, so the
    // Enter presses below never meet a duplicate.
    f.addResult(QStringLiteral("X1"), QStringLiteral("Xena"), true);
    f.addResult(QStringLiteral("X2"), QStringLiteral("Xavi"), false);
    NewTrainingResultDialog* dialog = f.openNew();
    QLineEdit* txtnip = ResultDialogFixture::box(dialog, "txtnip");
    RecordSource& own = ResultDialogFixture::ownSource(dialog);

    // The first key opens the participants' table, which the session keeps; frmdnp is not needed.
    QTest::keyClick(txtnip, Qt::Key_C);
    // Asked before the test itself calls participants(), so that this access cannot be what opened
    // the table.
    QVERIFY(f.session.findShared(SharedSource::Participants));
    QVERIFY(!f.windows.find(QStringLiteral("frmdnp")));
    for (const auto key : {Qt::Key_3, Qt::Key_Left, Qt::Key_Backspace, Qt::Key_Shift}) {
        // Both sources are moved off row 0 before each key; otherwise a key that did nothing would
        // pass on the position left by the previous one.
        f.participants().moveLast();
        own.moveLast();
        QTest::keyClick(txtnip, key);
        QCOMPARE(f.participants().currentRow(), 0);
        QCOMPARE(own.currentRow(), 0);
    }
    // The 3 follows the first letter, Left puts the cursor between them, Backspace removes the
    // letter, and Shift types nothing, which leaves 3. The keys still edit the box while they move
    // the records.
    QCOMPARE(txtnip->text(), QStringLiteral("3"));

    // Enter leaves frmdnp on the participant found, or on none.
    ResultDialogFixture::enterNip(dialog, QStringLiteral("C3"));
    // Rows count from 0 in the order inserted, so C3 is row 2; -1 below means no current record.
    QCOMPARE(f.participants().currentRow(), 2);
    ResultDialogFixture::enterNip(dialog, QStringLiteral("Z9"));
    QCOMPARE(f.participants().currentRow(), -1);

    // Once frmdnp was opened and closed, the next key reads the participants afresh.
    f.windows.open(QStringLiteral("frmdnp"))->close();
    // The closed window goes away through a deferred delete, which must be delivered before the
    // registry and session are asked about it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!f.windows.find(QStringLiteral("frmdnp")));
    // The session drops the shared source along with frmdnp. A reference taken earlier must not be
    // used past this point, which is why participants() is called anew each time.
    QVERIFY(!f.session.findShared(SharedSource::Participants));
    ResultDialogFixture::enterNip(dialog, QStringLiteral("B2"));
    QCOMPARE(f.participants().currentRow(), 1);
    QCOMPARE(ResultDialogFixture::box(dialog, "txtnama")->text(), QStringLiteral("Nama B2"));
    // The single message comes from Z9; C3 and B2 passed both checks without one.
    QCOMPARE(f.messages.texts(), QStringList{"Anda tidak terdaftar sebagai peserta"});
}

// A chosen value of -1 leaves the list alone; 0 and 1 pick LULUS and TIDAK LULUS. The stored text
// is 1 for a pass and 0 for everything else.
void TestNewTrainingResult::takesTheVerdictFromTheExactText_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("stored");
    QTest::newRow("LULUS") << "LULUS" << -1 << "1";
    QTest::newRow("lulus") << "lulus" << -1 << "0";
    QTest::newRow("blank before") << " LULUS" << -1 << "0";
    QTest::newRow("blank after") << "LULUS " << -1 << "0";
    // An editable QComboBox completes typed text inline by default, which would turn L into LULUS
    // and store a pass nobody typed.
    QTest::newRow("only the start of LULUS") << "L" << -1 << "0";
    // Contains LULUS, so a test for containment instead of equality would store 1.
    QTest::newRow("TIDAK LULUS") << "TIDAK LULUS" << -1 << "0";
    QTest::newRow("empty") << "" << -1 << "0";
    QTest::newRow("LULUS chosen") << "" << 0 << "1";
    QTest::newRow("TIDAK LULUS chosen") << "" << 1 << "0";
}

void TestNewTrainingResult::takesTheVerdictFromTheExactText() {
    QFETCH(QString, typed);
    QFETCH(int, chosen);
    QFETCH(QString, stored);
    ResultDialogFixture f;
    NewTrainingResultDialog* dialog = f.openNew();
    QComboBox* cbo1 = ResultDialogFixture::verdictBox(dialog);
    if (chosen >= 0)
        cbo1->setCurrentIndex(chosen);
    // Typed as the clerk types, with the focus in the box.
    cbo1->setFocus();
    // Rows that choose from the list type an empty text, so no key is sent and the choice stands.
    QTest::keyClicks(cbo1->lineEdit(), typed);
    ResultDialogFixture::click(dialog, "cmdok");
    // value() yields an empty text when the row is missing, so a failed append shows up as a
    // mismatch instead of an out-of-range access.
    QCOMPARE(f.data.rows(QStringLiteral("Tspp")).value(0).value(Tspp::Keterangan), stored);
    // A typed verdict never joins the list.
    QCOMPARE(cbo1->count(), 2);
}

void TestNewTrainingResult::okWithEmptyBoxesStoresEmptyTextsAndAsks() {
    ResultDialogFixture f;
    f.addResult(QStringLiteral("X1"), QStringLiteral("Xena"), true);
    NewTrainingResultDialog* dialog = f.openNew();
    ResultDialogFixture::click(dialog, "cmdok");
    // X1 occupies row 0, so the appended result is row 1. OK does not insist on a NIP or any other
    // text.
    QCOMPARE(f.data.rows(QStringLiteral("Tspp")).value(1), (QStringList{"", "", "", "", "", "2004-08-11", "0"}));
    QCOMPARE(f.messages.texts(), QStringList{"Masih ada data baru?"});
    QCOMPARE(f.messages.last().title, QStringLiteral("Perhatian"));
    QCOMPARE(f.messages.last().icon, MessageIcon::None);
    QCOMPARE(f.messages.last().buttons, MessageButtons::YesNo);
    // The scripted box answers No.
    QVERIFY(!f.isOpen(QStringLiteral("frmaddspp")));
    // OK needs no participant: frmdnp was never loaded.
    QVERIFY(!f.windows.find(QStringLiteral("frmdnp")));
}

void TestNewTrainingResult::yesKeepsTheDialogForTheNextResult() {
    ResultDialogFixture f;
    f.addParticipant(QStringLiteral("A1"), QStringLiteral("Ani"), QStringLiteral("Keuangan"),
                     QStringLiteral("Akuntansi"), QStringLiteral("2004-07-01 09:00:00"));
    NewTrainingResultDialog* dialog = f.openNew();
    ResultDialogFixture::enterNip(dialog, QStringLiteral("A1"));
    QDateEdit* dt1 = ResultDialogFixture::dateBox(dialog);
    // Differs from the 2004-08-11 of an untouched dialog, so the check after OK can tell a kept
    // date from a reset one.
    dt1->setDate(QDate(2004, 9, 30));
    QTest::keyClicks(ResultDialogFixture::verdictBox(dialog)->lineEdit(), QStringLiteral("LULUS"));
    // The answer must be queued before the click, because the question is asked and answered while
    // the click is being handled.
    f.messages.answerNext(MessageAnswer::Yes);
    ResultDialogFixture::click(dialog, "cmdok");

    QCOMPARE(f.data.rows(QStringLiteral("Tspp")),
             (QList<QStringList>{{"A1", "Ani", "Keuangan", "Akuntansi", "01/07/2004 09:00:00", "2004-09-30", "1"}}));
    QVERIFY(f.isOpen(QStringLiteral("frmaddspp")));
    // Yes empties the five texts and the verdict, but the completion date stays for the next
    // result.
    QCOMPARE(ResultDialogFixture::boxTexts(dialog), QStringList(5, QString()));
    QCOMPARE(ResultDialogFixture::verdictBox(dialog)->currentText(), QString());
    QCOMPARE(ResultDialogFixture::verdictBox(dialog)->count(), 2);
    QCOMPARE(dt1->date(), QDate(2004, 9, 30));
    QCOMPARE(ResultDialogFixture::focused(), QStringLiteral("txtnip"));

    // The result just appended is seen by the duplicate check.
    f.messages.clear();
    ResultDialogFixture::enterNip(dialog, QStringLiteral("A1"));
    QCOMPARE(f.messages.texts(), QStringList{"Data sudah ada"});
    // The box was emptied by Yes, so it staying empty shows that a duplicate NIP copies nothing.
    QCOMPARE(ResultDialogFixture::box(dialog, "txtnama")->text(), QString());
}

void TestNewTrainingResult::refusedAppendKeepsTheTextsForASecondTry() {
    ResultDialogFixture f;
    f.addParticipant(QStringLiteral("A1"), QStringLiteral("Ani"), QStringLiteral("Keuangan"),
                     QStringLiteral("Akuntansi"));
    NewTrainingResultDialog* dialog = f.openNew();
    ResultDialogFixture::enterNip(dialog, QStringLiteral("A1"));
    const QStringList typed = ResultDialogFixture::boxTexts(dialog);
    // Another program holds the database for writing longer than the dialog waits.
    f.data.holdWriteLock();
    ResultDialogFixture::click(dialog, "cmdok");
    // Released before any check, as a failing QCOMPARE returns from the test at once, and the
    // second try needs to write.
    f.data.releaseWriteLock();
    // One message means that the error came instead of the question about more data, not in
    // addition to it.
    QCOMPARE(f.messages.messages.size(), 1);
    QCOMPARE(f.messages.last().icon, MessageIcon::Critical);
    QVERIFY(!f.messages.last().text.isEmpty());
    QCOMPARE(ResultDialogFixture::boxTexts(dialog), typed);
    QVERIFY(f.isOpen(QStringLiteral("frmaddspp")));
    // The dialog's record source must not keep the refused row, or it would count one more than
    // the table.
    QCOMPARE(ResultDialogFixture::ownSource(dialog).recordCount(), f.data.count(QStringLiteral("Tspp")));

    // The second try stores the result once, and the keys still work.
    ResultDialogFixture::click(dialog, "cmdok");
    QCOMPARE(f.data.count(QStringLiteral("Tspp")), 1);
    QCOMPARE(ResultDialogFixture::ownSource(dialog).recordCount(), 1);
    // The earlier error is still in the list, so only the last text is compared.
    QCOMPARE(f.messages.texts().last(), QStringLiteral("Masih ada data baru?"));
}

// Supplies main() with a QApplication. The moc file is included after it because a Q_OBJECT class
// defined in a .cpp file needs its generated code in the same file.
QTEST_MAIN(TestNewTrainingResult)
#include "tst_newtrainingresult.moc"
