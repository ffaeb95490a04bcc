#pragma once

#include "DataSource.h"

#include <QObject>
#include <QPointer>
#include <array>

class RecordSource;
class Settings;
struct TableSchema;

// The tables that several windows share: the participants', the materials' and the units'. Each is
// shown by one browse window, and the dialogs of that table find and write its records too.
enum class SharedSource { Participants, Materials, Units };

// The data side of one run of the program: where the training database is, read from the settings
// each time a table opens (so a changed setting applies to the windows opened after it), and the
// shared tables.
//
// The session owns each shared table, with its current record: it opens it when a window or a dialog
// first needs it and keeps it, whether or not a browse window shows it. A browse window is one view
// of it, a cursor of its own that shares the table's current record (RecordSource::peerOf), so what
// a dialog finds, adds or changes shows there at once, and what the clerk chooses there is what the
// dialogs see as current. When the browse window of a table closes, the session lets the table go:
// its next need reads it afresh, as the clerk expects of a window opened again.
class DataSession : public QObject {
    Q_OBJECT
public:
    explicit DataSession(const Settings& settings, QObject* parent = nullptr);
    ~DataSession() override;

    // Throws DataError for a setting that names no database it can reach.
    DataSource source() const;
    static const TableSchema& tableOf(SharedSource source);

    // The table's current record, as every window of the table sees it: the table is opened and read
    // now when it is not open, on its first record. Throws DataError.
    RecordSource& shared(SharedSource source);
    // The open shared table's current record, or nullptr; opens nothing.
    RecordSource* findShared(SharedSource source) const;
    // A browse window's own cursor over the shared table, sharing its current record; the table is
    // opened when it is not open. Owned by `parent`. Throws DataError.
    RecordSource* view(SharedSource source, QObject* parent);
    // The browse window that showed `view` closed: the table goes with it, and its next need reads it
    // afresh. A view of a table that is no longer the open one is left alone.
    void release(const RecordSource* view);

private:
    const Settings& settings_;
    std::array<QPointer<RecordSource>, 3> open_;
};
