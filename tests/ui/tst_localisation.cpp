// Run under LANG=C (see CMakeLists.txt): Qt's own windows and the date pickers' calendars must speak
// Indonesian all the same.

#include "EntryControls.h"
#include "Localisation.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {
// Hidden buttons are left out. The texts are sorted so that a comparison does not depend on the
// order in which the dialog made or laid out its buttons; "&Simpan" comes before "Batal" because
// "&" sorts before letters.
QStringList buttonTexts(const QWidget* dialog) {
    QStringList texts;
    for (const QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->isVisibleTo(dialog))
            texts << button->text();
    }
    texts.sort();
    return texts;
}

// Takes hidden labels too and keeps them unsorted, as the caller only asks whether certain texts
// are among them.
QStringList labelTexts(const QWidget* dialog) {
    QStringList texts;
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        texts << label->text();
    return texts;
}
} // namespace

class TestLocalisation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void theFileDialogSpeaksIndonesian();
    void thePrintDialogSpeaksIndonesian();
    void theCalendarNamesMonthsAndDaysInIndonesian();
};

// QTest runs this before the other cases and skips them when it fails. Under an Indonesian locale
// the texts could be right without the installed translation, so LANG is checked first.
void TestLocalisation::initTestCase() {
    QCOMPARE(qgetenv("LANG"), QByteArray("C"));
    QVERIFY(Localisation::install(*qApp));
}

void TestLocalisation::theFileDialogSpeaksIndonesian() {
    // What the preview's "Simpan PDF..." shows.
    QFileDialog dialog(nullptr, QStringLiteral("Simpan laporan sebagai PDF"), QString(),
                       QStringLiteral("Berkas PDF (*.pdf)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Shown with show(), not exec(), which would wait for a user to close the dialog.
    dialog.show();
    // The complete list is compared, so an extra visible button fails the case as well as an
    // untranslated one.
    QCOMPARE(buttonTexts(&dialog), (QStringList{QStringLiteral("&Simpan"), QStringLiteral("Batal")}));
    const QStringList labels = labelTexts(&dialog);
    for (const QString& expected :
         {QStringLiteral("Lihat di:"), QStringLiteral("&Nama berkas:"), QStringLiteral("Jenis berkas:")})
        QVERIFY2(labels.contains(expected), qPrintable(labels.join(QLatin1String(" | "))));
    dialog.reject();
}

void TestLocalisation::thePrintDialogSpeaksIndonesian() {
    QPrinter printer;
    QPrintDialog dialog(&printer);
    dialog.show();
    const QStringList buttons = buttonTexts(&dialog);
    // Only these two are required; other visible buttons in the print dialog do not matter here.
    for (const QString& expected : {QStringLiteral("&Cetak"), QStringLiteral("Batal")})
        QVERIFY2(buttons.contains(expected), qPrintable(buttons.join(QLatin1String(" | "))));
    QVERIFY2(dialog.windowTitle() == QStringLiteral("Cetak"), qPrintable(dialog.windowTitle()));
    dialog.reject();
}

void TestLocalisation::theCalendarNamesMonthsAndDaysInIndonesian() {
    DatePicker picker(QStringLiteral("dt1"), QDate(2004, 8, 1));
    // Qt gives the calendar only to a date edit with its calendar pop-up switched on, so the check
    // below also covers that.
    QCalendarWidget* calendar = picker.calendarWidget();
    QVERIFY(calendar);
    // The month button and the day table are parts inside Qt's calendar, reachable only by their
    // object names. Each is checked before use, so a changed name fails the case instead of
    // crashing it.
    auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    QVERIFY(month);
    // August, from the picker's starting date of 1 August 2004.
    QCOMPARE(month->text(), QStringLiteral("Agustus"));
    auto* view = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    QVERIFY(view);
    // The first row of the calendar's table holds the day names.
    QStringList days;
    for (int column = 0; column < view->model()->columnCount(); ++column)
        days << view->model()->index(0, column).data().toString();
    // Both lists are sorted, so the day on which the week starts makes no difference. Equal lists
    // also mean exactly seven columns.
    days.sort();
    QStringList indonesian{QStringLiteral("Min"), QStringLiteral("Sen"), QStringLiteral("Sel"), QStringLiteral("Rab"),
                           QStringLiteral("Kam"), QStringLiteral("Jum"), QStringLiteral("Sab")};
    indonesian.sort();
    QCOMPARE(days, indonesian);
}

QTEST_MAIN(TestLocalisation)
#include "tst_localisation.moc"
