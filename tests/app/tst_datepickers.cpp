// Every date picker of every entry dialog, typed into as the clerk writes dates: the date the box
// shows is the one stored, and nothing typed there lands in another box.

#include "ClerkInput.h"
#include "DiklatWindow.h"
#include "WholeProgram.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTest>

namespace {
// How the clerk sets the date once the focus is in the picker.
enum class Entry { Typed, CalendarByF4, CalendarByAltDown, Untouched };

// One picker: the dialog, the control before it in the tab order (the clerk Tabs in from there, or
// the dialog's own step puts the focus there), the one the Tab after it reaches, the record's table
// and the picker's field.
struct Picker {
    const char* dialog;
    const char* name;
    const char* before; // nullptr: the dialog's lookup has just put the focus into the picker
    const char* after;
    const char* table;
    int field;
    QDate shown; // the date the picker shows when the clerk reaches it
};

const Picker pickers[] = {
    {"frmbarudnp", "dt1", "txttl", "txtalamat", "Tdnp", 4, {2004, 8, 1}},
    {"frmbarudnp", "dt2", "cmdtutup", "txtnip", "Tdnp", 5, {2004, 8, 1}},
    {"frmeditdnp", "dt1", "cbunit", "txtpend", "Tdnp", 4, {1980, 2, 3}},
    {"frmaddspp", "dt1", nullptr, "txtnama", "Tspp", 5, {2004, 8, 11}},
    {"frmeditspp", "dt1", "txtnama", "cmdtutup", "Tspp", 5, {2001, 5, 6}},
};

// What the clerk types into the other boxes first.
const QList<std::pair<const char*, QString>> newParticipant = {
    {"txtnip", "10002"},           {"txtnpp", "P0002"},  {"txtnama", "Budi"}, {"txttl", "Surabaya"},
    {"txtalamat", "Jl. Melati 2"}, {"txttelp", "031-2"}, {"txtpend", "SMA"},  {"cbunit", "Umum"},
    {"cbmateri", "Pengantar"},
};
} // namespace
Q_DECLARE_METATYPE(Entry)

class TestDatePickers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void theDateShownIsTheDateStored_data();
    void theDateShownIsTheDateStored();

private:
    // Opens the picker's dialog, fills its other boxes as the clerk does, and returns what each of them
    // holds then, by name.
    QHash<QString, QString> prepare(DiklatWindow* dialog, const Picker& picker);
    static void typeInto(DiklatWindow* dialog, const char* box, const QString& text);
    static QHash<QString, QString> boxes(DiklatWindow* dialog);

    std::unique_ptr<WholeProgram> program_;
};

void TestDatePickers::init() {
    program_ = std::make_unique<WholeProgram>();
    // The result the SPP edit dialog finds.
    program_->data().insert(QStringLiteral("Tspp"),
                            {{"10001", "Ani", "Keuangan", "Akuntansi", "2004-09-01", "2001-05-06", true}});
}

void TestDatePickers::cleanup() {
    program_.reset();
}

void TestDatePickers::typeInto(DiklatWindow* dialog, const char* box, const QString& text) {
    QWidget* target = dialog->findChild<QWidget*>(QString::fromLatin1(box));
    QVERIFY2(target, box);
    QTest::keyClicks(ClerkInput::focusToTypeOver(target), text);
}

QHash<QString, QString> TestDatePickers::boxes(DiklatWindow* dialog) {
    QHash<QString, QString> texts;
    for (const QLineEdit* line : dialog->findChildren<QLineEdit*>()) {
        if (line->objectName().startsWith(QLatin1String("txt")))
            texts.insert(line->objectName(), line->text());
    }
    for (const QComboBox* combo : dialog->findChildren<QComboBox*>())
        texts.insert(combo->objectName(), combo->currentText());
    for (const QDateEdit* date : dialog->findChildren<QDateEdit*>())
        texts.insert(date->objectName(), date->text());
    return texts;
}

QHash<QString, QString> TestDatePickers::prepare(DiklatWindow* dialog, const Picker& picker) {
    const QString name = QString::fromLatin1(picker.dialog);
    if (name == QLatin1String("frmbarudnp")) {
        for (const auto& [box, text] : newParticipant)
            typeInto(dialog, box, text);
    } else {
        // The edit dialogs and the new result dialog start from the NIP and its Enter.
        typeInto(dialog, "txtnip", QStringLiteral("10001"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        if (name == QLatin1String("frmaddspp"))
            typeInto(dialog, "cbo1", QStringLiteral("LULUS"));
    }
    if (picker.before) {
        dialog->findChild<QWidget*>(QString::fromLatin1(picker.before))->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    } else {
        // TAMBAH SPP's NIP check puts the focus into the picker; cbo1 was filled meanwhile.
        dialog->findChild<QWidget*>(QString::fromLatin1(picker.name))->setFocus(Qt::OtherFocusReason);
    }
    return boxes(dialog);
}

void TestDatePickers::theDateShownIsTheDateStored_data() {
    QTest::addColumn<int>("picker");
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("date");
    const QDate independence(1945, 8, 17);
    for (int i = 0; i < int(std::size(pickers)); ++i) {
        const Picker& p = pickers[i];
        const QString where = QStringLiteral("%1 %2: ").arg(QLatin1String(p.dialog), QLatin1String(p.name));
        for (const char* form : {"17/08/1945", "17-08-1945", "17.08.1945", "17 08 1945", "17081945"})
            QTest::newRow(qPrintable(where + QLatin1String(form))) << i << Entry::Typed << form << independence;
        QTest::newRow(qPrintable(where + "1/8/1945")) << i << Entry::Typed << "1/8/1945" << QDate(1945, 8, 1);
        // The calendar: a day on with the right arrow, a week on with the down arrow; Enter picks.
        QTest::newRow(qPrintable(where + "F4")) << i << Entry::CalendarByF4 << "" << p.shown.addDays(1);
        QTest::newRow(qPrintable(where + "Alt+Down")) << i << Entry::CalendarByAltDown << "" << p.shown.addDays(7);
        QTest::newRow(qPrintable(where + "Tab through")) << i << Entry::Untouched << "" << p.shown;
    }
}

void TestDatePickers::theDateShownIsTheDateStored() {
    QFETCH(int, picker);
    QFETCH(Entry, entry);
    QFETCH(QString, typed);
    QFETCH(QDate, date);
    const Picker& p = pickers[picker];
    const bool participants = QLatin1String(p.table) == QLatin1String("Tdnp");
    DiklatWindow* browse =
        program_->windows().open(participants ? QStringLiteral("frmdnp") : QStringLiteral("frmgaya"));
    QVERIFY(browse);
    DiklatWindow* dialog = program_->windows().open(QString::fromLatin1(p.dialog));
    QVERIFY(ClerkInput::activate(dialog));
    const QHash<QString, QString> before = prepare(dialog, p);
    if (QTest::currentTestFailed())
        return;
    auto* dt = dialog->findChild<QDateEdit*>(QString::fromLatin1(p.name));
    QCOMPARE(QApplication::focusWidget(), dt);
    QCOMPARE(dt->date(), p.shown);

    switch (entry) {
    case Entry::Typed:
        QTest::keyClicks(dt, typed);
        break;
    case Entry::CalendarByF4:
    case Entry::CalendarByAltDown: {
        const bool f4 = entry == Entry::CalendarByF4;
        QTest::keyClick(dt, f4 ? Qt::Key_F4 : Qt::Key_Down, f4 ? Qt::NoModifier : Qt::AltModifier);
        QTRY_VERIFY(QApplication::activePopupWidget());
        QVERIFY(QApplication::activePopupWidget()->findChild<QCalendarWidget*>());
        QTest::keyClick(QApplication::focusWidget(), f4 ? Qt::Key_Right : Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        break;
    }
    case Entry::Untouched:
        break;
    }
    QCOMPARE(QApplication::focusWidget(), dt);
    QTest::keyClick(dt, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QString::fromLatin1(p.after));
    QCOMPARE(dt->date(), date);
    QVERIFY2(!dt->findChild<QLineEdit*>()->hasSelectedText(), "a part of the date stays marked");

    // Every other box holds what it held before the date was typed.
    QHash<QString, QString> now = boxes(dialog);
    QHash<QString, QString> expected = before;
    expected.insert(QString::fromLatin1(p.name), date.toString(QStringLiteral("dd/MM/yyyy")));
    QCOMPARE(now, expected);

    // Saved, the record holds that date and what the other boxes showed.
    const int count = program_->data().count(QLatin1String(p.table));
    const bool adds =
        QLatin1String(p.dialog) == QLatin1String("frmbarudnp") || QLatin1String(p.dialog) == QLatin1String("frmaddspp");
    ClerkInput::click(dialog, QString::fromLatin1(p.dialog),
                      participants ? QStringLiteral("cmdsimpan") : QStringLiteral("cmdok"));
    QCOMPARE(program_->messages().texts().last(), QStringLiteral("Masih ada data baru?"));
    QCOMPARE(program_->data().count(QLatin1String(p.table)), count + (adds ? 1 : 0));
    const QStringList stored = program_->data().rows(QLatin1String(p.table)).last();
    QCOMPARE(stored.at(p.field), date.toString(Qt::ISODate));
    QStringList wanted;
    if (participants) {
        const bool isNew = QLatin1String(p.dialog) == QLatin1String("frmbarudnp");
        const QString dateOfBirth = p.field == 4
                                        ? date.toString(Qt::ISODate)
                                        : (isNew ? QStringLiteral("2004-08-01") : QStringLiteral("1980-02-03"));
        const QString training = p.field == 5 ? date.toString(Qt::ISODate)
                                              : (isNew ? QStringLiteral("2004-08-01") : QStringLiteral("2004-09-01"));
        wanted = {expected["txtnip"],  expected["txtnpp"], expected["txtnama"],   expected["txttl"],
                  dateOfBirth,         training,           expected["txtalamat"], expected["txttelp"],
                  expected["txtpend"], expected["cbunit"], expected["cbmateri"]};
    } else {
        wanted = {expected["txtnip"], expected["txtnama"],        expected["txtunit"], expected["txtmateri"],
                  expected["txttgl"], date.toString(Qt::ISODate), QStringLiteral("1")};
    }
    QCOMPARE(stored, wanted);
}

QTEST_MAIN(TestDatePickers)
#include "tst_datepickers.moc"
