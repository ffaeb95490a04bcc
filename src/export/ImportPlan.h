#pragma once

#include "ColumnStore.h"
#include "Schema.h"
#include "SpreadsheetFile.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Connection;
class RecordTable;

// Bringing a spreadsheet's rows into one table: which column feeds which field, the rows converted
// to stored values and checked as the entry dialogs and the table's rules check them, and the
// problems with their row numbers. No widgets: the import dialog and diklat-admin impor share it.
namespace Import {

// Told how far the work is (done of total, total 0 while unknown); returns false to cancel.
using Progress = std::function<bool(qint64 done, qint64 total)>;

// The header of a sheet: the first row that holds anything, and its texts.
struct Header {
    qint64 row = 0;
    QStringList names;
};
// Throws ImportError when the sheet holds no row at all.
Header readHeader(const SpreadsheetFile& file, int sheet);

// Whether a field is read from the file, or copied from the participant as the new result dialog
// copies it (Tspp's name, unit, material and training date).
bool comesFromFile(const TableSchema& table, int field);

// Which column (from 0) feeds each field of the table, -1 for none. For a field copied from the
// participant the column is only compared with the copy, never stored.
struct Mapping {
    std::vector<int> columns;

    // By the header: a field's own name (as this program's export writes it) or its caption in the
    // entry dialogs, letter case, blanks and underscores aside.
    static Mapping byHeader(const TableSchema& table, const QStringList& headers);
    // What the settings keep for a file with these headers, and how it reads back; an entry that no
    // longer fits the headers is left out.
    QString saved(const QStringList& headers) const;
    static std::optional<Mapping> restored(const TableSchema& table, const QStringList& headers, const QString& saved);
    // The key under which the choice for files with these headers is remembered.
    static QString signature(const TableSchema& table, const QStringList& headers);
};

// What the checks compare with, read from the database as the import starts.
class References {
public:
    // Reads the target table's keys and, as the table needs, the unit and material lists (Tdnp) or
    // the registered participants (Tspp). Throws DataError.
    static References read(Connection& connection, const TableSchema& target);
    References();
    ~References();
    References(References&&) noexcept;
    References& operator=(References&&) noexcept;

    struct Index;

private:
    friend class Checker;
    std::unique_ptr<Index> keys_;         // the target table's keys
    std::unique_ptr<Index> units_;        // Tunit: code, name (for Tdnp)
    std::unique_ptr<Index> materials_;    // Tmateri: code, name (for Tdnp)
    std::unique_ptr<Index> participants_; // Tdnp: NIP, name, training date, unit, material (for Tspp)
};

struct Problem {
    qint64 row = 0;
    QString text;
    // Told, but the row is stored all the same.
    bool warning = false;
};

// A unit or material the participants name that is not in its list yet, and the code proposed for it.
struct MissingName {
    const TableSchema* table = nullptr; // Tunit or Tmateri
    QString name;
    QString code;
    qint64 firstRow = 0;
    qint64 rows = 0;
};

struct Options {
    // Adds the missing units and materials to their lists, so that their rows are sound.
    bool addMissingToLists = false;
    // The rows shown as they will be stored.
    int previewRows = 20;
};

// A row as it will be stored, for the preview: its texts as the grid shows them.
struct PreviewRow {
    qint64 row = 0;
    QStringList values;
    QString problem; // empty for a sound row
};

// The outcome of the check: the sound rows ready to store, and the rest with the reasons.
class Checked {
public:
    const TableSchema& table() const { return *table_; }
    qint64 rowsRead() const { return rowsRead_; }
    qint64 soundRows() const { return qint64(rowNumbers_.size()); }
    qint64 rejectedRows() const { return qint64(rejected_.size()); }
    const std::vector<Problem>& problems() const { return problems_; }
    const std::vector<PreviewRow>& preview() const { return preview_; }
    const std::vector<MissingName>& missing() const { return missing_; }
    bool addsMissing() const { return addsMissing_; }
    const QStringList& headers() const { return headers_; }

    // The stored values of sound row `index` (0 .. soundRows()-1), NULL as nullopt.
    std::optional<std::string_view> value(qint64 index, int field) const;
    qint64 rowNumber(qint64 index) const { return rowNumbers_[std::size_t(index)]; }

    struct Rejected {
        qint64 row;
        QString reasons;
        std::vector<std::string> cells; // the row's cells as the file shows them
    };
    const std::vector<Rejected>& rejected() const { return rejected_; }

private:
    friend class Checker;
    const TableSchema* table_ = nullptr;
    QStringList headers_;
    qint64 rowsRead_ = 0;
    std::vector<ColumnStore> values_;
    std::vector<qint64> rowNumbers_;
    std::vector<Problem> problems_;
    std::vector<Rejected> rejected_;
    std::vector<PreviewRow> preview_;
    std::vector<MissingName> missing_;
    bool addsMissing_ = false;
};

// Reads every row of the sheet after the header and checks it. Throws ImportError (a mapping that
// leaves out a field every row needs, a damaged file) or ImportCancelled.
Checked check(const TableSchema& table, const SpreadsheetFile& file, int sheet, const Header& header,
              const Mapping& mapping, const References& references, const Options& options,
              const Progress& progress = {});

enum class Mode {
    AllOrNothing,  // refused, nothing stored, when any row is rejected
    SoundRowsOnly, // the sound rows are stored, the rejected ones written beside the source
};

// Stores the sound rows (and the missing units and materials, when chosen) into `target`, the
// table as the program holds it, in one transaction: each new record goes through the ordinary
// write of a new record, and the views of the table are told of them; nothing stays unless all of
// it is stored. The lists' own tables, when open, take their new entries with readAppended().
// Returns the number of records of the table stored. Throws ImportError (the mode refuses,
// nothing to store, another table), DataError or ImportCancelled.
qint64 store(const Checked& checked, RecordTable& target, Mode mode, const Progress& progress = {});

// Writes the rejected rows, each with its row number and reasons, into a CSV file beside `source`
// (NAME-ditolak.csv, or with a number when that exists); returns its path. Throws ExportError.
QString writeRejected(const Checked& checked, const QString& source);

// The clerk's summary of the problems: at most `shown` lines, then how many more.
QString describeProblems(const Checked& checked, int shown = 20);

} // namespace Import
