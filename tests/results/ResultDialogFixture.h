#pragma once

#include "DataSession.h"
#include "DiklatWindow.h"
#include "NewTrainingResultDialog.h"
#include "RecordSource.h"
#include "Schema.h"
#include "ScriptedMessageService.h"
#include "StubBrowseWindow.h"
#include "TestDataFolder.h"
#include "TrainingResultEditDialog.h"
#include "WindowContext.h"
#include "WindowRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTest>

// A data folder, the scripted boxes and a registry knowing both result dialogs and a stand-in for
// frmdnp over Tdnp. Rows go in before a dialog opens, as its record source reads the table then.
struct ResultDialogFixture {
    TestDataFolder data;
    DataSession session{data.settings()};
    ScriptedMessageService messages;
    WindowRegistry windows;
    WindowContext context{data.settings(), session, messages, windows};

    ResultDialogFixture() {
        windows.add(QStringLiteral("frmdnp"), [this] {
            return new StubBrowseWindow(QStringLiteral("frmdnp"), session, SharedSource::Participants);
        });
        windows.add(QStringLiteral("frmaddspp"), [this] { return new NewTrainingResultDialog(context); });
        windows.add(QStringLiteral("frmeditspp"), [this] { return new TrainingResultEditDialog(context); });
    }
    ~ResultDialogFixture() {
        windows.closeAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A participant with the fields a result copies; the others hold plain values.
    void addParticipant(const QString& nip, const QString& name, const QString& unit, const QString& material,
                        const QVariant& trainingDate = QStringLiteral("2004-07-01")) {
        data.insert(QStringLiteral("Tdnp"), {{nip, QStringLiteral("N") + nip, name, QStringLiteral("Bandung"),
                                              QStringLiteral("1980-01-02"), trainingDate, QStringLiteral("Jl. Asia"),
                                              QStringLiteral("022"), QStringLiteral("S1"), unit, material}});
    }
    void addResult(const QString& nip, const QString& name, bool passed,
                   const QString& completed = QStringLiteral("2004-09-30")) {
        data.insert(QStringLiteral("Tspp"), {{nip, name, QStringLiteral("Unit ") + nip, QStringLiteral("Materi ") + nip,
                                              QStringLiteral("01/07/2004"), completed, passed}});
    }

    // Opens a dialog shown and active, so that focus and keys behave as on a screen.
    template <class Dialog> Dialog* open(const QString& name) {
        auto* dialog = dynamic_cast<Dialog*>(windows.open(name));
        if (dialog && !QTest::qWaitForWindowActive(dialog))
            qWarning("window %s did not become active", qPrintable(name));
        return dialog;
    }
    NewTrainingResultDialog* openNew() { return open<NewTrainingResultDialog>(QStringLiteral("frmaddspp")); }
    TrainingResultEditDialog* openEdit() { return open<TrainingResultEditDialog>(QStringLiteral("frmeditspp")); }
    bool isOpen(const QString& name) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DiklatWindow* window = windows.find(name);
        return window && window->isVisible();
    }

    RecordSource& participants() { return session.shared(SharedSource::Participants); }
    static RecordSource& ownSource(QWidget* dialog) {
        return *dialog->findChild<RecordSource*>(QStringLiteral("Adodc1"));
    }

    static QLineEdit* box(QWidget* dialog, const char* name) {
        return dialog->findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    static QComboBox* verdictBox(QWidget* dialog) { return dialog->findChild<QComboBox*>(QStringLiteral("cbo1")); }
    static QDateEdit* dateBox(QWidget* dialog) { return dialog->findChild<QDateEdit*>(QStringLiteral("dt1")); }
    static void click(QWidget* dialog, const char* button) {
        QTest::mouseClick(dialog->findChild<QWidget*>(QString::fromLatin1(button)), Qt::LeftButton);
    }
    // Types a NIP into an emptied txtnip and presses Enter, key by key, as the clerk does.
    static void enterNip(QWidget* dialog, const QString& nip) {
        QLineEdit* txtnip = box(dialog, "txtnip");
        txtnip->setFocus();
        txtnip->clear();
        QTest::keyClicks(txtnip, nip);
        QTest::keyClick(txtnip, Qt::Key_Return);
    }
    // The five text boxes, in the order of the form.
    static QStringList boxTexts(QWidget* dialog) {
        QStringList texts;
        for (const char* name : {"txtnip", "txtnama", "txtunit", "txtmateri", "txttgl"})
            texts << box(dialog, name)->text();
        return texts;
    }
    // The named control that holds the keyboard focus (a date or combo box focuses an inner part).
    static QString focused() {
        for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
            if (!widget->objectName().isEmpty() && !widget->objectName().startsWith(QLatin1String("qt_")))
                return widget->objectName();
        }
        return {};
    }
};
