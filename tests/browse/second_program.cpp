// A second DIKLAT on the same computer, for the tests of changes seen at once: it opens the data
// folder that a settings file names, as the program does, saves one change and ends.
//   second_program SETTINGS TABLE change KEY FIELD VALUE   the record whose key is KEY gets VALUE in FIELD
//   second_program SETTINGS TABLE append VALUE...          a new record with these first fields
//   second_program SETTINGS TABLE remove KEY               the record whose key is KEY goes
#include "DataError.h"
#include "DataSession.h"
#include "RecordSource.h"
#include "RecordWrites.h"
#include "Schema.h"
#include "Settings.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments().mid(1);
    if (args.size() < 3) {
        std::fputs("pemakaian: second_program SETTINGS TABLE change|append|remove ...\n", stderr);
        return 2;
    }
    Settings settings(args[0]);
    const TableSchema* table = Schema::table(args[1]);
    if (!table)
        return 2;
    try {
        DataSession session(settings);
        session.signInAs(QStringLiteral("klerek-kedua"));
        RecordSource& records = *session.ownView(*table, &application);
        const QString& action = args[2];
        if (action == QLatin1String("append")) {
            RecordValues values(*table);
            for (int i = 3; i < args.size(); ++i)
                values.setText(i - 3, args[i]);
            records.append(values);
        } else {
            records.moveFirst();
            if (!records.find(0, args.value(3)))
                return 3;
            if (action == QLatin1String("remove")) {
                records.deleteCurrent();
            } else {
                RecordValues values = records.currentValues();
                values.setText(args.value(4).toInt(), args.value(5));
                records.change(records.currentId(), values);
            }
        }
    } catch (const DataError& error) {
        std::fputs(qPrintable(error.text() + QLatin1Char('\n')), stderr);
        return 1;
    }
    return 0;
}
