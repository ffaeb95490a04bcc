// The manual page documents every command of diklat-admin, and no command the tool does not have:
// in English and in Indonesian (as --help speaks), which a desktop set to Indonesian shows.

#include "AdminTool.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

class TestAdminManPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyCommandHasItsEntry_data();
    void everyCommandHasItsEntry();
};

void TestAdminManPage::everyCommandHasItsEntry_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("sections");
    QTest::newRow("English") << "diklat-admin.1" << QStringList{"NAME",        "SYNOPSIS", "DESCRIPTION", "COMMANDS",
                                                                "EXIT STATUS", "FILES",    "EXAMPLES",    "SEE ALSO"};
    QTest::newRow("Indonesian") << "id/diklat-admin.1"
                                << QStringList{"NAMA",          "RINGKASAN", "DESKRIPSI", "PERINTAH",
                                               "STATUS KELUAR", "BERKAS",    "CONTOH",    "LIHAT JUGA"};
}

void TestAdminManPage::everyCommandHasItsEntry() {
    QFETCH(QString, page);
    QFETCH(QStringList, sections);
    QFile file(QStringLiteral(DIKLAT_MANPAGES "/") + page);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    QStringList documented;
    QStringList headings;
    // ".SS import\-mdb \fIsource\fR" and ".SS login set \fIuser\fR | login clear" name their command first.
    const QRegularExpression entry(QStringLiteral("^\\.SS ([a-z\\\\-]+)"));
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = entry.match(line);
        if (match.hasMatch())
            documented << match.captured(1).remove(QLatin1Char('\\'));
        if (line.startsWith(QLatin1String(".SH ")))
            headings << line.mid(4);
    }
    QStringList commands;
    for (const AdminCommand& command : adminCommands())
        commands << command.name;
    QCOMPARE(documented, commands);
    QCOMPARE(headings, sections);
}

QTEST_MAIN(TestAdminManPage)
#include "tst_adminmanpage.moc"
