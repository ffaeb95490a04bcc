#include "RecordSource.h"

#include "FieldText.h"
#include "TrainingDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <sqlite3.h>

namespace {
std::string_view view(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<size_t>(bytes.size())};
}

QString fromView(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

bool booleanFromStored(std::string_view stored) {
    return FieldText::parseStoredBoolean(fromView(stored));
}

DataError conflict() {
    return DataError(DataError::Kind::Conflict,
                     QStringLiteral("Data ini sudah diubah atau dihapus di tempat lain sejak jendela ini membacanya, "
                                    "jadi perubahan tidak disimpan. Tutup lalu buka kembali jendela ini untuk "
                                    "melihat data terbaru."));
}
} // namespace

RecordSource::RecordSource(const QString& databasePath, const TableSchema& table, int busyTimeoutMs, QObject* parent)
    : QObject(parent), table_(table), db_(TrainingDatabase::open(databasePath, table, busyTimeoutMs)),
      columns_(static_cast<size_t>(table.fieldCount())), pending_(static_cast<size_t>(table.fieldCount())) {
    readSnapshot();
}

RecordSource::~RecordSource() = default;

QByteArray RecordSource::quotedTableName() const {
    return "\"" + QByteArray(table_.name) + "\"";
}

QByteArray RecordSource::fieldList() const {
    QByteArray list;
    for (int i = 0; i < table_.fieldCount(); ++i) {
        if (i > 0)
            list += ", ";
        list += "\"" + QByteArray(table_.fields[i].name) + "\"";
    }
    return list;
}

void RecordSource::readSnapshot() {
    {
        // The highest rowid is found without a scan and is a good guess at the number of records.
        Statement highest(db_, "SELECT max(rowid) FROM " + quotedTableName().toStdString());
        if (highest.step() && !highest.isNull(0)) {
            // Room for the records the clerk adds, so an append never has to move the whole snapshot.
            const auto records = static_cast<size_t>(std::min<std::int64_t>(highest.integer(0), 50'000'000));
            const size_t guess = records + records / 8 + 1024;
            rowIds_.reserve(guess);
            for (auto& column : columns_)
                column.reserve(guess);
        }
    }
    const QByteArray sql = "SELECT rowid, " + fieldList() + " FROM " + quotedTableName() + " ORDER BY rowid";
    Statement select(db_, view(sql));
    sqlite3_stmt* stmt = select.handle();
    const int fields = table_.fieldCount();
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        rowIds_.push_back(sqlite3_column_int64(stmt, 0));
        for (int i = 0; i < fields; ++i) {
            auto& column = columns_[static_cast<size_t>(i)];
            if (sqlite3_column_type(stmt, i + 1) == SQLITE_NULL) {
                column.appendNull();
            } else {
                const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i + 1));
                column.append({data, static_cast<size_t>(sqlite3_column_bytes(stmt, i + 1))});
            }
        }
    }
    if (rc != SQLITE_DONE)
        db_.fail(rc, QStringLiteral("membaca tabel %1").arg(QLatin1String(table_.name)));
    position_ = 0;
}

void RecordSource::leaveCurrent() {
    Q_EMIT aboutToMove();
    if (mode_ != Mode::None)
        update();
}

void RecordSource::setPosition(int position) {
    position_ = std::clamp(position, -1, recordCount());
    currentDeleted_ = false;
    Q_EMIT currentChanged(currentRow());
}

void RecordSource::moveFirst() {
    if (rowIds_.empty())
        return;
    leaveCurrent();
    setPosition(0);
}

void RecordSource::moveLast() {
    if (rowIds_.empty())
        return;
    leaveCurrent();
    setPosition(recordCount() - 1);
}

void RecordSource::moveNext() {
    leaveCurrent();
    setPosition(currentDeleted_ ? position_ : position_ + 1);
}

void RecordSource::movePrevious() {
    leaveCurrent();
    setPosition(position_ - 1);
}

void RecordSource::moveTo(int row) {
    if (row < 0 || row >= recordCount() || (row == currentRow()))
        return;
    leaveCurrent();
    setPosition(row);
}

bool RecordSource::find(int field, const QString& value) {
    if (field < 0 || field >= table_.fieldCount())
        throw DataError(DataError::Kind::Other, QStringLiteral("Field nomor %1 tidak ada.").arg(field));
    leaveCurrent();
    if (eof()) {
        setPosition(recordCount());
        return false;
    }
    const QByteArray wanted = value.toUtf8();
    const auto from = static_cast<size_t>(std::max(position_, 0));
    const size_t found = columns_[static_cast<size_t>(field)].find(from, view(wanted));
    setPosition(static_cast<int>(found));
    return hasCurrent();
}

bool RecordSource::find(const QString& fieldName, const QString& value) {
    const int field = table_.fieldIndex(fieldName);
    if (field < 0) {
        throw DataError(
            DataError::Kind::Other,
            QStringLiteral("Field %1 tidak ada dalam tabel %2.").arg(fieldName, QLatin1String(table_.name)));
    }
    return find(field, value);
}

QString RecordSource::text(int field) const {
    const auto& pending = pending_[static_cast<size_t>(field)];
    if (mode_ != Mode::None && (pending.set || mode_ == Mode::Adding))
        return pending.null ? QString() : QString::fromUtf8(pending.bytes);
    return hasCurrent() ? cellText(position_, field) : QString();
}

bool RecordSource::isNull(int field) const {
    const auto& pending = pending_[static_cast<size_t>(field)];
    if (mode_ != Mode::None && (pending.set || mode_ == Mode::Adding))
        return pending.null;
    return !hasCurrent() || cellIsNull(position_, field);
}

QDateTime RecordSource::dateTime(int field) const {
    return isNull(field) ? QDateTime() : FieldText::parseStoredDateTime(text(field));
}

bool RecordSource::boolean(int field) const {
    return !isNull(field) && FieldText::parseStoredBoolean(text(field));
}

QString RecordSource::cellText(int row, int field) const {
    return fromView(columns_[static_cast<size_t>(field)].value(static_cast<size_t>(row)));
}

bool RecordSource::cellIsNull(int row, int field) const {
    return columns_[static_cast<size_t>(field)].isNull(static_cast<size_t>(row));
}

void RecordSource::requireCurrent(const QString& action) const {
    if (!hasCurrent()) {
        throw DataError(DataError::Kind::NoCurrentRecord,
                        QStringLiteral("Tidak ada data yang sedang dipilih untuk %1.").arg(action));
    }
}

void RecordSource::addNew() {
    leaveCurrent();
    for (auto& pending : pending_)
        pending = Pending{};
    mode_ = Mode::Adding;
}

void RecordSource::setPending(int field, bool null, const QByteArray& bytes) {
    if (field < 0 || field >= table_.fieldCount())
        throw DataError(DataError::Kind::Other, QStringLiteral("Field nomor %1 tidak ada.").arg(field));
    if (mode_ == Mode::None) {
        requireCurrent(QStringLiteral("diubah"));
        mode_ = Mode::Editing;
    }
    pending_[static_cast<size_t>(field)] = Pending{true, null, bytes};
}

void RecordSource::setText(int field, const QString& value) {
    setPending(field, false, value.toUtf8());
}

void RecordSource::setDate(int field, const QDate& date) {
    if (!date.isValid())
        setNull(field);
    else
        setPending(field, false, FieldText::storedDate(date).toUtf8());
}

void RecordSource::setDateTime(int field, const QDateTime& dateTime) {
    if (!dateTime.isValid())
        setNull(field);
    else
        setPending(field, false, FieldText::storedDateTime(dateTime).toUtf8());
}

void RecordSource::setBoolean(int field, bool value) {
    setPending(field, false, value ? QByteArray("1") : QByteArray("0"));
}

void RecordSource::setNull(int field) {
    setPending(field, true, {});
}

void RecordSource::cancelUpdate() {
    for (auto& pending : pending_)
        pending = Pending{};
    mode_ = Mode::None;
}

std::vector<RecordSource::Pending> RecordSource::valuesToWrite() const {
    std::vector<Pending> values(pending_.size());
    for (size_t i = 0; i < pending_.size(); ++i) {
        if (pending_[i].set) {
            values[i] = pending_[i];
        } else if (mode_ == Mode::Editing) {
            const auto& column = columns_[i];
            const bool null = column.isNull(static_cast<size_t>(position_));
            const auto stored = column.value(static_cast<size_t>(position_));
            values[i] = Pending{true, null, QByteArray(stored.data(), static_cast<qsizetype>(stored.size()))};
        }
    }
    return values;
}

void RecordSource::bindValues(Statement& statement, int firstIndex, const std::vector<Pending>& values) const {
    for (size_t i = 0; i < values.size(); ++i) {
        const int index = firstIndex + static_cast<int>(i);
        const auto& value = values[i];
        if (value.null)
            statement.bindNull(index);
        else if (table_.fields[i].kind == FieldKind::Boolean)
            statement.bindInt(index, booleanFromStored(view(value.bytes)) ? 1 : 0);
        else
            statement.bindText(index, value.bytes);
    }
}

void RecordSource::storeInSnapshot(int row, const std::vector<Pending>& values) {
    for (size_t i = 0; i < values.size(); ++i) {
        auto& column = columns_[i];
        const auto& value = values[i];
        // What the snapshot holds must equal what SQLite gives back, or the next write would see a conflict.
        const QByteArray stored = table_.fields[i].kind == FieldKind::Boolean
                                      ? QByteArray(booleanFromStored(view(value.bytes)) ? "1" : "0")
                                      : value.bytes;
        if (static_cast<size_t>(row) == column.size()) {
            if (value.null)
                column.appendNull();
            else
                column.append(view(stored));
        } else if (value.null) {
            column.setNull(static_cast<size_t>(row));
        } else {
            column.set(static_cast<size_t>(row), view(stored));
        }
    }
}

void RecordSource::requireUnchanged(std::int64_t rowId, int row, const QString& action) {
    const QByteArray sql = "SELECT " + fieldList() + " FROM " + quotedTableName() + " WHERE rowid = ?1";
    Statement select(db_, view(sql));
    select.bindInt(1, rowId);
    if (!select.step())
        throw conflict();
    for (int i = 0; i < table_.fieldCount(); ++i) {
        const auto& column = columns_[static_cast<size_t>(i)];
        const bool nullNow = select.isNull(i);
        if (nullNow != column.isNull(static_cast<size_t>(row)) ||
            (!nullNow && select.text(i) != column.value(static_cast<size_t>(row)))) {
            throw conflict();
        }
    }
    Q_UNUSED(action);
}

void RecordSource::insertPending() {
    const std::vector<Pending> values = valuesToWrite();
    QByteArray placeholders;
    for (int i = 1; i <= table_.fieldCount(); ++i)
        placeholders += (i > 1 ? ", ?" : "?") + QByteArray::number(i);
    const QByteArray sql = "INSERT INTO " + quotedTableName() + " (" + fieldList() + ") VALUES (" + placeholders + ")";
    Transaction transaction(db_);
    Statement insert(db_, view(sql));
    bindValues(insert, 1, values);
    insert.step();
    const std::int64_t rowId = db_.lastInsertRowId();
    transaction.commit();

    const int row = recordCount();
    rowIds_.push_back(rowId);
    storeInSnapshot(row, values);
    cancelUpdate();
    Q_EMIT recordAppended(row);
    setPosition(row);
}

void RecordSource::updatePending() {
    requireCurrent(QStringLiteral("disimpan"));
    const std::vector<Pending> values = valuesToWrite();
    const int row = position_;
    const std::int64_t rowId = rowIds_[static_cast<size_t>(row)];
    QByteArray assignments;
    for (int i = 0; i < table_.fieldCount(); ++i) {
        if (i > 0)
            assignments += ", ";
        assignments += "\"" + QByteArray(table_.fields[i].name) + "\" = ?" + QByteArray::number(i + 1);
    }
    const QByteArray sql = "UPDATE " + quotedTableName() + " SET " + assignments + " WHERE rowid = ?" +
                           QByteArray::number(table_.fieldCount() + 1);
    Transaction transaction(db_);
    requireUnchanged(rowId, row, QStringLiteral("mengubah data"));
    Statement change(db_, view(sql));
    bindValues(change, 1, values);
    change.bindInt(table_.fieldCount() + 1, rowId);
    change.step();
    transaction.commit();

    storeInSnapshot(row, values);
    cancelUpdate();
    Q_EMIT recordChanged(row);
}

void RecordSource::update() {
    if (mode_ == Mode::Adding)
        insertPending();
    else if (mode_ == Mode::Editing)
        updatePending();
}

void RecordSource::deleteCurrent() {
    requireCurrent(QStringLiteral("dihapus"));
    cancelUpdate();
    const int row = position_;
    const std::int64_t rowId = rowIds_[static_cast<size_t>(row)];
    const QByteArray sql = "DELETE FROM " + quotedTableName() + " WHERE rowid = ?1";
    Transaction transaction(db_);
    requireUnchanged(rowId, row, QStringLiteral("menghapus data"));
    Statement remove(db_, view(sql));
    remove.bindInt(1, rowId);
    remove.step();
    transaction.commit();

    rowIds_.erase(rowIds_.begin() + row);
    for (auto& column : columns_)
        column.erase(static_cast<size_t>(row));
    currentDeleted_ = true;
    Q_EMIT recordRemoved(row);
    Q_EMIT currentChanged(-1);
}

std::size_t RecordSource::memoryUsed() const {
    std::size_t bytes = rowIds_.capacity() * sizeof(std::int64_t);
    for (const auto& column : columns_)
        bytes += column.memoryUsed();
    return bytes;
}
