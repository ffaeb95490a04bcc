/*
 * Times a save by driving the real dialog from code. Desk registers and opens the two windows over
 * one context, and save fills the dialog's fields and clicks its button. QuestionClock stands in
 * for the message boxes: save starts its clock, show stamps askedAfterMs when the question comes,
 * and save reads the stamp back.
 */
#include "SaveDesk.h"

#include "BandedReportComponent.h"
#include "BrowseWindow.h"
#include "BrowseWindowKind.h"
#include "NewParticipantDialog.h"
#include "RecordSource.h"
#include "ReportLayouts.h"
#include "Schema.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <cstdio>

MessageAnswer QuestionClock::show(const Message& message) {
    if (message.text == QLatin1String("Masih ada data baru?")) {
        askedAfterMs = clock.nsecsElapsed() / 1e6;
        return MessageAnswer::Yes;
    }
    // Other messages leave askedAfterMs alone, so a save that ends in one of them, without the
    // question, returns -1.
    std::printf("pesan: %s\n", qPrintable(message.text));
    return MessageAnswer::Ok;
}

Desk::Desk(const QString& folder, bool afterTheRead)
    : settings_(folder + QStringLiteral("/diklat.ini")),
      data_(settings_), context_{settings_, data_, messages_, windows_} {
    settings_.setValue(Settings::Key::DataFolder, folder);
    ReportLayouts::install(folder);
    const BrowseWindowKind& participants = BrowseWindowKinds::participants();
    const WindowContext context = context_;
    windows_.add(participants.name, [context, &participants] { return new BrowseWindow(participants, context); });
    const ReportComponentFactory reports = bandedReportComponents(settings_, messages_);
    windows_.add(QStringLiteral("frmbarudnp"),
                 [context, reports] { return new NewParticipantDialog(context, reports); });
    windows_.open(participants.name);
    dialog_ = windows_.open(QStringLiteral("frmbarudnp"));
    if (afterTheRead)
        data_.shared(SharedSource::Participants).waitUntilLoaded();
}

Desk::~Desk() {
    // The participants saved by the benchmark go again, so the file stays reusable.
    RecordSource& source = data_.shared(SharedSource::Participants);
    // Walks back from the last record and stops at the first NIP without the S that save puts in
    // front; makeBigTdnp writes digits only. The count is tested first, so an emptied table ends
    // the loop.
    for (source.moveLast(); source.recordCount() > 0 && source.text(Tdnp::NIP).startsWith(QLatin1Char('S'));
         source.moveLast())
        source.deleteCurrent();
    windows_.closeAll();
    // No event loop need be running here, so pending deleteLater calls are carried out now, while
    // the members the windows were given still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

double Desk::save(int number) {
    auto box = [this](const char* name) { return dialog_->findChild<QLineEdit*>(QLatin1String(name)); };
    // Four padded digits: 7 gives S0007, and 12345 wraps to S2345.
    box("txtnip")->setText(QStringLiteral("S%1").arg(number % 10000, 4, 10, QLatin1Char('0')));
    box("txtnpp")->setText(QStringLiteral("P%1").arg(number % 10000));
    box("txtnama")->setText(QStringLiteral("Peserta Uji %1").arg(number));
    box("txttl")->setText(QStringLiteral("Bandung"));
    dialog_->findChild<QComboBox*>(QStringLiteral("cbunit"))->setEditText(QStringLiteral("Bagian Umum"));
    auto* save = dialog_->findChild<QAbstractButton*>(QStringLiteral("cmdsimpan"));
    messages_.askedAfterMs = -1;
    // Started after the fields are filled, so typing them in is not timed.
    messages_.clock.start();
    save->click();
    const double ms = messages_.askedAfterMs;
    // The proof's preview stays open in the program; here it goes, so the rounds stay alike.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("frmpratinjau"))
            widget->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ms;
}
