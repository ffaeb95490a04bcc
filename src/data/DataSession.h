#pragma once

#include "Connection.h"
#include "DataSource.h"

#include <QObject>
#include <QPointer>
#include <array>
#include <memory>
#include <vector>

class ChangeWatcher;
class RecordSource;
class RecordTable;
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
//
// What others change meanwhile (another program on the file, another clerk or tool on the server)
// the session hears (ChangeWatcher) and tells the tables that the windows show: each reads those
// records again, and its views follow as after a change of their own, while nobody's current record
// moves and what a clerk is typing stays (a held record waits, RecordHold).
//
// It also knows who changes the records in this run, for the history: the clerk signed in on the
// login window, or else the desktop user.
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
    // A browse window's cursor over a table of its own (one no dialog shares), which hears others'
    // changes as the shared ones do. Owned by `parent`. Throws DataError.
    RecordSource* ownView(const TableSchema& table, QObject* parent);

    // The login window's user, once name and password matched.
    void signInAs(const QString& user);
    bool signedIn() const { return !clerk_.isEmpty(); }
    // Who changes the records in this session: the signed-in name, else the desktop user.
    QString clerk() const;

private:
    // Starts hearing others' changes to `source`, before a table of it is read.
    void watch(const DataSource& source);
    void follow(RecordTable& table);
    void tell(const TableSchema* table, const std::vector<RecordId>& ids);

    const Settings& settings_;
    std::array<QPointer<RecordSource>, 3> open_;
    QString clerk_;
    std::unique_ptr<ChangeWatcher> watcher_;
    std::vector<QPointer<RecordTable>> followed_;
};
