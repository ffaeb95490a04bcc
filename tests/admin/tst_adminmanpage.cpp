// The manual page documents every command of diklat-admin, and no command the tool does not have.

#include "AdminTool.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

class TestAdminManPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyCommandHasItsEntry();
};

void TestAdminManPage::everyCommandHasItsEntry() {
    QFile page(QStringLiteral(DIKLAT_ADMIN_MANPAGE));
    QVERIFY2(page.open(QIODevice::ReadOnly), DIKLAT_ADMIN_MANPAGE);
    QStringList documented;
    // ".SS import\-mdb \fIsource\fR" and ".SS login set \fIuser\fR | login clear" name their command first.
    const QRegularExpression entry(QStringLiteral("^\\.SS ([a-z\\\\-]+)"));
    for (const QString& line : QString::fromUtf8(page.readAll()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = entry.match(line);
        if (match.hasMatch())
            documented << match.captured(1).remove(QLatin1Char('\\'));
    }
    QStringList commands;
    for (const AdminCommand& command : adminCommands())
        commands << command.name;
    QCOMPARE(documented, commands);
}

QTEST_MAIN(TestAdminManPage)
#include "tst_adminmanpage.moc"
