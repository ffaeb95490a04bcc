// The server stops in the middle of a clerk's session and comes back: the save in between is told
// and changes nothing, what the clerk typed stays where it was typed, and the next save after the
// server is back goes through on a connection made afresh.
#include "Application.h"
#include "ClerkInput.h"
#include "DataSession.h"
#include "DiklatWindow.h"
#include "MainMenu.h"
#include "ScriptedMessageService.h"
#include "TestDataFolder.h"
#include "TestServer.h"
#include "WindowRegistry.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

class TestServerOutage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aSaveWhileTheServerIsDownIsToldAndTheNextOneGoesThrough();
    void cleanup();

private:
    DiklatWindow* window(const QString& name) const { return windows_->find(name); }
    QLineEdit* box(const QString& windowName, const QString& name) const {
        return window(windowName)->findChild<QLineEdit*>(name);
    }
    void type(const QString& windowName, const QString& name, const QString& text) {
        QVERIFY(ClerkInput::activate(window(windowName)));
        QTest::keyClicks(ClerkInput::focusToTypeOver(box(windowName, name)), text);
    }
    void click(const QString& windowName, const QString& button) {
        ClerkInput::click(window(windowName), windowName, button);
    }
    void serverIs(bool running) {
        QVERIFY2(TestServer::control(running ? QStringLiteral("start") : QStringLiteral("stop")),
                 "the test server could not be stopped or started");
    }

    std::unique_ptr<TestDataFolder> data_;
    std::unique_ptr<DataSession> session_;
    std::unique_ptr<ScriptedMessageService> messages_;
    std::unique_ptr<WindowRegistry> windows_;
    std::unique_ptr<Application> app_;
};

void TestServerOutage::cleanup() {
    // Whatever failed, the server runs again for the tests after this one.
    TestServer::control(QStringLiteral("start"));
    if (windows_)
        windows_->closeAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app_.reset();
    windows_.reset();
    messages_.reset();
    session_.reset();
    data_.reset();
}

void TestServerOutage::aSaveWhileTheServerIsDownIsToldAndTheNextOneGoesThrough() {
    DIKLAT_NEED_SERVER_FOR(true);
    if (qEnvironmentVariableIsEmpty("DIKLAT_TEST_POSTGRESQL_CONTROL"))
        QSKIP("the test server cannot be stopped: DIKLAT_TEST_POSTGRESQL_CONTROL is not set");
    data_ = std::make_unique<TestDataFolder>(true, DataSource::Engine::Postgresql);
    data_->insert(QStringLiteral("Tunit"), {{"U1", "Keuangan"}});
    data_->insert(QStringLiteral("Tmateri"), {{"M1", "Akuntansi"}});
    data_->insert(QStringLiteral("Tdnp"), {{"10001", "P0001", "Ani", "Bandung", "1980-02-03", "2004-09-01",
                                            "Jl. Mawar 1", "022-1", "S1", "Keuangan", "Akuntansi"}});
    session_ = std::make_unique<DataSession>(data_->settings());
    messages_ = std::make_unique<ScriptedMessageService>();
    windows_ = std::make_unique<WindowRegistry>();
    app_ = std::make_unique<Application>(WindowContext{data_->settings(), *session_, *messages_, *windows_});
    app_->start();
    // frmunit lies open and idle through the whole outage.
    qobject_cast<MainMenu*>(window(QStringLiteral("frmutama")))->item(QStringLiteral("unit"))->trigger();
    qobject_cast<MainMenu*>(window(QStringLiteral("frmutama")))->item(QStringLiteral("dnp"))->trigger();
    click(QStringLiteral("frmdnp"), QStringLiteral("cmdtambah"));
    type(QStringLiteral("frmbarudnp"), QStringLiteral("txtnip"), QStringLiteral("20001"));
    type(QStringLiteral("frmbarudnp"), QStringLiteral("txtnama"), QStringLiteral("Dewi"));
    type(QStringLiteral("frmdnp"), QStringLiteral("txtalamat"), QStringLiteral("Jl. Dahlia 4"));

    serverIs(false);
    click(QStringLiteral("frmbarudnp"), QStringLiteral("cmdsimpan"));
    QCOMPARE(messages_->messages.size(), 1);
    const QString told = messages_->last().text;
    QVERIFY2(told.contains(data_->source().location) && told.contains(QStringLiteral("menyala")), qPrintable(told));
    QVERIFY(window(QStringLiteral("frmbarudnp"))->isVisible());
    QCOMPARE(box(QStringLiteral("frmbarudnp"), QStringLiteral("txtnip"))->text(), QStringLiteral("20001"));
    QCOMPARE(box(QStringLiteral("frmbarudnp"), QStringLiteral("txtnama"))->text(), QStringLiteral("Dewi"));
    // TUTUP of frmdnp writes what was typed in its boxes; it cannot, so the window stays with the text.
    messages_->clear();
    click(QStringLiteral("frmdnp"), QStringLiteral("cmdtutup"));
    QCOMPARE(messages_->messages.size(), 1);
    QVERIFY(window(QStringLiteral("frmdnp"))->isVisible());
    QCOMPARE(box(QStringLiteral("frmdnp"), QStringLiteral("txtalamat"))->text(), QStringLiteral("Jl. Dahlia 4"));

    serverIs(true);
    messages_->clear();
    messages_->answerNext(MessageAnswer::No);
    click(QStringLiteral("frmbarudnp"), QStringLiteral("cmdsimpan"));
    // The proof has no layout in this folder; the participant is stored all the same.
    QCOMPARE(messages_->texts().last(), QStringLiteral("Masih ada data baru?"));
    click(QStringLiteral("frmdnp"), QStringLiteral("cmdtutup"));
    // A record source that lay idle through the outage saves at the first try.
    messages_->clear();
    click(QStringLiteral("frmunit"), QStringLiteral("cmdtambah"));
    type(QStringLiteral("frmaddunit"), QStringLiteral("txtkode"), QStringLiteral("U2"));
    type(QStringLiteral("frmaddunit"), QStringLiteral("txtunit"), QStringLiteral("Umum"));
    messages_->answerNext(MessageAnswer::No);
    click(QStringLiteral("frmaddunit"), QStringLiteral("cmdok"));
    QCOMPARE(messages_->texts(), QStringList{"Masih ada data baru?"});
    QCOMPARE(data_->rows(QStringLiteral("Tunit")).last(), (QStringList{"U2", "Umum"}));
    const QList<QStringList> rows = data_->rows(QStringLiteral("Tdnp"));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0][6], QStringLiteral("Jl. Dahlia 4"));
    QCOMPARE(rows[1].mid(0, 3), (QStringList{"20001", "", "Dewi"}));
}

QTEST_MAIN(TestServerOutage)
#include "tst_serveroutage.moc"
