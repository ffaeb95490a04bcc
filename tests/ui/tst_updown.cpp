/*
 * Drives a number control with the range 0 to 10 through arrow clicks, key presses and direct
 * setting, and checks both where it ends and what it signalled on the way. Each data row is a
 * start value, a list of action words, the final value and the exact sequence of signalled values.
 * One test function plays the actions in order and compares at the end, so a surplus signal fails
 * a row as surely as a wrong value.
 */
#include "UpDown.h"

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

class TestUpDown : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void countsWithinItsRangeAndSignalsOnlyChanges_data();
    void countsWithinItsRangeAndSignalsOnlyChanges();
};

void TestUpDown::countsWithinItsRangeAndSignalsOnlyChanges_data() {
    QTest::addColumn<int>("start");
    // "up"/"down" click an arrow, "Up"/"Down" press the key, a number is set directly.
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<int>("value");
    QTest::addColumn<QList<int>>("signalled");
    QTest::newRow("arrows step by one") << 1 << QStringList{"up", "up", "down"} << 2 << QList<int>{2, 3, 2};
    QTest::newRow("keys step by one") << 5 << QStringList{"Down", "Down", "Up"} << 4 << QList<int>{4, 3, 4};
    // The first click goes from 9 to 10 and signals; the next click and the key press change
    // nothing and stay silent.
    QTest::newRow("stops at the top") << 9 << QStringList{"up", "up", "Up"} << 10 << QList<int>{10};
    QTest::newRow("stops at the bottom") << 1 << QStringList{"down", "Down", "down"} << 0 << QList<int>{0};
    QTest::newRow("no wrap from the top") << 10 << QStringList{"up", "down"} << 9 << QList<int>{9};
    // 25 is held to 10 and -4 to 0, and the signals carry the held values, not the ones asked for.
    QTest::newRow("set beyond the range holds the end") << 3 << QStringList{"25", "-4"} << 0 << QList<int>{10, 0};
    QTest::newRow("set to the same value is no change") << 3 << QStringList{"3"} << 3 << QList<int>{};
    // 12 is already held to 10 at construction, so the Up key finds the control at its top and
    // signals nothing.
    QTest::newRow("start beyond the range holds the end") << 12 << QStringList{"Up"} << 10 << QList<int>{};
}

void TestUpDown::countsWithinItsRangeAndSignalsOnlyChanges() {
    QFETCH(int, start);
    QFETCH(QStringList, actions);
    QFETCH(int, value);
    QFETCH(QList<int>, signalled);
    UpDown control(QStringLiteral("up1"), 0, 10, start);
    // Gives the arrows their laid-out size and place before the clicks, which land at a button's
    // centre.
    control.resize(control.sizeHint());
    control.show();
    QSignalSpy spy(&control, &UpDown::valueChanged);
    for (const QString& action : actions) {
        bool isNumber = false;
        const int number = action.toInt(&isNumber);
        // A word that does not parse as a number is a key or an arrow. The arrow's object name is
        // built from it: "up" finds upArrow.
        if (isNumber)
            control.setValue(number);
        else if (action == QLatin1String("Up"))
            QTest::keyClick(&control, Qt::Key_Up);
        else if (action == QLatin1String("Down"))
            QTest::keyClick(&control, Qt::Key_Down);
        else
            QTest::mouseClick(control.findChild<QToolButton*>(action + QLatin1String("Arrow")), Qt::LeftButton);
    }
    QCOMPARE(control.value(), value);
    QList<int> values;
    // The spy keeps one argument list per emission, in order; the first argument is the new value.
    for (const QList<QVariant>& arguments : spy)
        values.append(arguments.first().toInt());
    QCOMPARE(values, signalled);
}

QTEST_MAIN(TestUpDown)
#include "tst_updown.moc"
