#include "FieldText.h"

#include <QTest>

class TestFieldText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void storedDatesRoundTrip_data();
    void storedDatesRoundTrip();
    void displayFormReadsBack();
    void storedBooleansOfOtherToolsAreRead_data();
    void storedBooleansOfOtherToolsAreRead();
    void verdictIsTrueOnlyForExactlyLulus_data();
    void verdictIsTrueOnlyForExactlyLulus();
};

void TestFieldText::storedDatesRoundTrip_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<QString>("canonical");
    QTest::newRow("date") << "2004-08-01" << QDateTime(QDate(2004, 8, 1), QTime(0, 0)) << "2004-08-01";
    QTest::newRow("with time") << "2004-08-01 13:45:00" << QDateTime(QDate(2004, 8, 1), QTime(13, 45))
                               << "2004-08-01 13:45:00";
    QTest::newRow("T separator") << "2004-08-01T13:45:00" << QDateTime(QDate(2004, 8, 1), QTime(13, 45))
                                 << "2004-08-01 13:45:00";
    QTest::newRow("before 1900") << "1899-06-15" << QDateTime(QDate(1899, 6, 15), QTime(0, 0)) << "1899-06-15";
    QTest::newRow("leap day") << "1980-02-29" << QDateTime(QDate(1980, 2, 29), QTime(0, 0)) << "1980-02-29";
    QTest::newRow("not a date") << "kemarin" << QDateTime() << "";
}

void TestFieldText::storedDatesRoundTrip() {
    QFETCH(QString, stored);
    QFETCH(QDateTime, value);
    QFETCH(QString, canonical);
    QCOMPARE(FieldText::parseStoredDateTime(stored), value);
    QCOMPARE(FieldText::storedDateTime(value), canonical);
}

void TestFieldText::displayFormReadsBack() {
    const QDateTime date(QDate(2004, 8, 1), QTime(0, 0));
    QCOMPARE(FieldText::displayDate(date), QStringLiteral("01/08/2004"));
    QCOMPARE(FieldText::parseDisplayDate(QStringLiteral("01/08/2004")), date);
    const QDateTime withTime(QDate(2004, 8, 1), QTime(13, 45));
    QCOMPARE(FieldText::displayDate(withTime), QStringLiteral("01/08/2004 13:45:00"));
    QCOMPARE(FieldText::parseDisplayDate(FieldText::displayDate(withTime)), withTime);
    QCOMPARE(FieldText::displayDateFromStored(QStringLiteral("2004-08-01")), QStringLiteral("01/08/2004"));
    QCOMPARE(FieldText::displayDateFromStored(QStringLiteral("bukan tanggal")), QStringLiteral("bukan tanggal"));
    QVERIFY(!FieldText::parseDisplayDate(QStringLiteral("31/02/2004")).isValid());
}

void TestFieldText::storedBooleansOfOtherToolsAreRead_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("value");
    QTest::newRow("1") << "1" << true;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("Access true") << "-1" << true;
    QTest::newRow("True") << "True" << true;
    QTest::newRow("false") << "false" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("other text") << "ya" << false;
}

void TestFieldText::storedBooleansOfOtherToolsAreRead() {
    QFETCH(QString, stored);
    QFETCH(bool, value);
    QCOMPARE(FieldText::parseStoredBoolean(stored), value);
}

void TestFieldText::verdictIsTrueOnlyForExactlyLulus_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("verdict");
    QTest::newRow("LULUS") << "LULUS" << true;
    QTest::newRow("lower case") << "lulus" << false;
    QTest::newRow("leading blank") << " LULUS" << false;
    QTest::newRow("trailing blank") << "LULUS " << false;
    QTest::newRow("TIDAK LULUS") << "TIDAK LULUS" << false;
    QTest::newRow("empty") << "" << false;
}

void TestFieldText::verdictIsTrueOnlyForExactlyLulus() {
    QFETCH(QString, text);
    QFETCH(bool, verdict);
    QCOMPARE(FieldText::verdictFromText(text), verdict);
    QCOMPARE(FieldText::verdictText(verdict), verdict ? QStringLiteral("LULUS") : QStringLiteral("TIDAK LULUS"));
}

QTEST_GUILESS_MAIN(TestFieldText)
#include "tst_fieldtext.moc"
