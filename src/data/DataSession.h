#pragma once

#include "DataSource.h"

#include <QObject>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>

class RecordSource;
class Settings;
struct TableSchema;

// The record sources that several windows share: the participants', the materials' and the units'.
// Each is shown by one browse window, and the dialogs of that table work through it.
enum class SharedSource { Participants, Materials, Units };

// The data side of one run of the program: where the training database is, read from the settings
// each time a record source opens (so a changed setting applies to the windows opened after it), and
// the shared record sources. A shared source lives while the window that shows it is loaded; a
// dialog that needs one while that window is not loaded has the window made first (the program
// makes it exist, loaded and hidden), and a source whose window closed is read afresh next time.
class DataSession : public QObject {
    Q_OBJECT
public:
    // Makes the window that shows a shared source exist, loaded and hidden; that window then calls
    // openShared() as it loads.
    using WindowLoader = std::function<void(SharedSource source)>;

    explicit DataSession(const Settings& settings, QObject* parent = nullptr);
    ~DataSession() override;

    // Throws DataError for a setting that names no database it can reach.
    DataSource source() const;
    static const TableSchema& tableOf(SharedSource source);

    void setWindowLoader(WindowLoader loader) { loader_ = std::move(loader); }

    // For the window that shows it, as that window loads: the open shared source, or one opened now
    // on the first record. Throws DataError.
    RecordSource& openShared(SharedSource source);
    // For a dialog: the shared source, its window loaded first when need be. Throws DataError.
    RecordSource& shared(SharedSource source);
    // The open shared source, or nullptr; makes nothing.
    RecordSource* findShared(SharedSource source) const;
    // The window showing `source` closed: the source closes with it, and the next need reads its
    // table afresh. A source that is not the open shared one is left alone.
    void release(RecordSource* source);

private:
    const Settings& settings_;
    WindowLoader loader_;
    std::array<QPointer<RecordSource>, 3> open_;
};
