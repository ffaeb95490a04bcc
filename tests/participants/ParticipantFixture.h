#pragma once

#include "DataSession.h"
#include "DiklatWindow.h"
#include "RecordSource.h"
#include "Schema.h"
#include "ScriptedMessageService.h"
#include "StubBrowseWindow.h"
#include "TestDataFolder.h"
#include "WindowContext.h"
#include "WindowRegistry.h"

#include <QApplication>
#include <QTest>
#include <memory>

// A data folder, the scripted boxes and a registry in which a stand-in for frmdnp shows the
// participants' shared table when it is opened; the dialogs work on the table without it.
struct ParticipantFixture {
    ParticipantFixture() {
        windows.add(QStringLiteral("frmdnp"), [this] {
            return new StubBrowseWindow(QStringLiteral("frmdnp"), session, SharedSource::Participants);
        });
    }
    ~ParticipantFixture() {
        windows.closeAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    WindowContext context() { return {data.settings(), session, messages, windows}; }
    RecordSource& participants() { return session.shared(SharedSource::Participants); }

    // Opens a window shown and active, so that focus and keys behave as on a screen.
    DiklatWindow* openActive(const QString& name) {
        DiklatWindow* window = windows.open(name);
        QApplication::setActiveWindow(window);
        if (!QTest::qWaitForWindowActive(window))
            qWarning("window %s did not become active", qPrintable(name));
        return window;
    }

    // Closes the stand-in browse window; its record source goes with it.
    void closeBrowseWindow() {
        if (DiklatWindow* browse = windows.find(QStringLiteral("frmdnp")))
            browse->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static QString focusName() {
        QWidget* focus = QApplication::focusWidget();
        // The line edit inside a combo box or a date picker stands for its box.
        while (focus && focus->objectName().isEmpty())
            focus = focus->parentWidget();
        return focus ? focus->objectName() : QString();
    }

    TestDataFolder data;
    DataSession session{data.settings()};
    ScriptedMessageService messages;
    WindowRegistry windows;
};

// Three participants; the second has no date of birth and no address.
inline QList<QVariantList> threeParticipants() {
    return {
        {"10001", "P0001", "Ani", "Bandung", "1980-02-03", "2004-09-01", "Jl. Mawar 1", "022-1", "S1", "Keuangan",
         "Akuntansi"},
        {"10002", "P0002", "Budi", "Garut", QVariant(), "2004-09-02", QVariant(), "022-2", "SMA", "Umum", "K3"},
        {"10003", "P0003", "Citra", "Bogor", "1982-12-31", "2004-09-03", "Jl. Melati 3", "0251-3", "D3", "Teknik",
         "Mesin"},
    };
}
