#include "RecordTable.h"

#include "AnswerWait.h"
#include "DataError.h"
#include "History.h"
#include "SaveCheck.h"
#include "SqlBuilder.h"

#include <QLocale>
#include <QUuid>
#include <algorithm>
#include <new>

namespace {
std::string_view view(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<size_t>(bytes.size())};
}

// The records a window gets before it shows: the first screens of a grid.
constexpr int headRecords = 100;

std::vector<int> allFields(const TableSchema& table) {
    std::vector<int> fields(static_cast<size_t>(table.fieldCount()));
    for (int i = 0; i < table.fieldCount(); ++i)
        fields[static_cast<size_t>(i)] = i;
    return fields;
}

StoredValues valuesOf(const StoredRow& row, int count) {
    StoredValues values(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (!row.isNull(i)) {
            const std::string_view text = row.text(i);
            values[static_cast<size_t>(i)] =
                StoredValue::text(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
        }
    }
    return values;
}

void storeRow(std::vector<ColumnStore>& columns, size_t row, const StoredValues& values) {
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i].null)
            columns[i].setNull(row);
        else
            columns[i].set(row, view(values[i].bytes));
    }
}
} // namespace

// One write or find at a time on the window thread: while one waits for a server, the windows run
// (AnswerWait), and what they ask of this table meanwhile is refused; the rest of the read is taken
// in once it is over. On a server its waits count as one errand.
class RecordTable::Errand {
public:
    Errand(RecordTable& table, const QString& what) : table_(table) {
        if (table_.busy_) {
            throw DataError(DataError::Kind::Locked,
                            QStringLiteral("Tabel %1 masih menunggu jawaban server untuk pekerjaan sebelumnya. Tunggu "
                                           "sampai selesai, atau tekan Batal pada kotak \"Mohon tunggu\", lalu coba "
                                           "lagi.")
                                .arg(QLatin1String(table_.table_.name)));
        }
        table_.busy_ = true;
        if (table_.remote_) {
            errand_.emplace(QStringLiteral("Menunggu jawaban %1 untuk %2 tabel %3.")
                                .arg(table_.server_, what, QLatin1String(table_.table_.name)));
        }
    }
    ~Errand() {
        table_.busy_ = false;
        if (table_.restWaiting_) {
            table_.restWaiting_ = false;
            // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks)
            QMetaObject::invokeMethod(&table_, &RecordTable::adoptWholeSnapshot, Qt::QueuedConnection);
        }
        if (!table_.waiting_.empty()) {
            // Others' changes that came meanwhile.
            // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks)
            QMetaObject::invokeMethod(&table_, &RecordTable::takeWaitingChanges, Qt::QueuedConnection);
        }
        for (auto& settlement : std::exchange(table_.settlementsWaiting_, {})) {
            QMetaObject::invokeMethod(
                &table_, [table = &table_, settlement] { table->settle(settlement.first, settlement.second); },
                Qt::QueuedConnection);
        }
    }
    Errand(const Errand&) = delete;
    Errand& operator=(const Errand&) = delete;

private:
    RecordTable& table_;
    std::optional<::Errand> errand_;
};

RecordTable::RecordTable(const DataSource& source, const TableSchema& table, QObject* parent)
    : QObject(parent), table_(table), remote_(!source.traits().holdsAFile), server_(source.described()),
      columns_(static_cast<size_t>(table.fieldCount())) {
    const Errand errand(*this, QStringLiteral("membuka"));
    if (remote_) {
        // The read's connection and this one log in at the same time.
        startReading(source);
        connection_ = Connection::open(source);
        connection_->requireTable(table_);
    } else {
        // A file is upgraded by its first connection alone (after a copy of it).
        connection_ = Connection::open(source);
        connection_->requireTable(table_);
        startReading(source);
    }
    openHead();
}

RecordTable::RecordTable(std::unique_ptr<Connection> connection, const TableSchema& table, QObject* parent)
    : QObject(parent), table_(table), remote_(!connection->traits().holdsAFile),
      server_(connection->source().described()), connection_(std::move(connection)),
      columns_(static_cast<size_t>(table.fieldCount())) {
    const Errand errand(*this, QStringLiteral("membuka"));
    connection_->requireTable(table_);
    startReading(connection_->source());
    openHead();
}

RecordTable::~RecordTable() = default;

DataError RecordTable::outOfMemory(const QString& action, const QString& records) const {
    return DataError(DataError::Kind::OutOfMemory,
                     QStringLiteral("Memori komputer tidak cukup untuk %1 tabel %2%3. Tutup jendela atau program lain, "
                                    "lalu coba lagi.")
                         .arg(action, QLatin1String(table_.name), records));
}

void RecordTable::outOfMemoryWriting() const {
    throw outOfMemory(QStringLiteral("menyimpan data pada"),
                      QStringLiteral(" (%1 data)").arg(QLocale(QLocale::Indonesian).toString(loadedCount())));
}

DataError RecordTable::partialRead(const DataError& cause) const {
    const QString head = QLocale(QLocale::Indonesian).toString(orderedRows());
    if (cause.kind() == DataError::Kind::OutOfMemory) {
        return DataError(DataError::Kind::OutOfMemory,
                         QStringLiteral("Memori komputer tidak cukup untuk membaca seluruh tabel %1: jendela ini hanya "
                                        "memuat %2 data pertama. Tutup jendela atau program lain, lalu buka kembali "
                                        "jendela ini.")
                             .arg(QLatin1String(table_.name), head));
    }
    return DataError(cause.kind(), QStringLiteral("%1\nJendela ini hanya memuat %2 data pertama tabel %3.")
                                       .arg(cause.text(), head, QLatin1String(table_.name)));
}

void RecordTable::startReading(const DataSource& source) {
    loader_ = std::make_unique<SnapshotLoader>(
        source, table_, headRecords,
        [this] {
            // The analyzer does not follow the queued call's ownership into Qt's event loop.
            // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks,clang-analyzer-cplusplus.NewDelete)
            QMetaObject::invokeMethod(this, &RecordTable::adoptWholeSnapshot, Qt::QueuedConnection);
        },
        // A file on this computer answers at once; a server may keep the window waiting.
        remote_ ? AnswerWait::ofThisThread() : AnswerWait::blocking());
}

void RecordTable::openHead() {
    try {
        takeHead(loader_->head());
    } catch (const std::bad_alloc&) {
        loader_.reset();
        throw outOfMemory(QStringLiteral("membaca"), {});
    } catch (const DataError& error) {
        loader_.reset();
        // SQLite's own allocations may be the ones that fail: told the same way, naming the table.
        if (error.kind() == DataError::Kind::OutOfMemory)
            throw outOfMemory(QStringLiteral("membaca"), {});
        throw;
    }
}

void RecordTable::takeHead(SnapshotHead head) {
    columns_ = std::move(head.records.columns);
    ids_ = std::move(head.records.ids);
    firstRows_ = loadedCount();
    firstLast_ = ids_.empty() ? 0 : ids_.back();
    readUpTo_ = head.last;
    if (head.complete)
        loader_.reset();
}

void RecordTable::takeInTheRestIfRead() {
    if (loader_ && !waitingForTheRest_ && loader_->isDone())
        finishReading();
}

bool RecordTable::finishReading() {
    if (!loader_)
        return !loadFailure_;
    // On a server the wait lets the windows run: what they ask of this table meanwhile, and the
    // queued call that would take the rest in, wait until this has taken it in.
    if (waitingForTheRest_) {
        throw DataError(DataError::Kind::Locked,
                        QStringLiteral("Tabel %1 masih menunggu sisa datanya dari server. Tunggu sampai selesai, "
                                       "lalu coba lagi.")
                            .arg(QLatin1String(table_.name)));
    }
    struct Waiting {
        explicit Waiting(bool& flag) : flag_(flag) { flag_ = true; }
        ~Waiting() { flag_ = false; }
        bool& flag_;
    };
    try {
        TableSnapshot whole;
        {
            const Waiting waiting(waitingForTheRest_);
            whole = loader_->whole();
        }
        takeInTheRest(std::move(whole));
    } catch (const std::bad_alloc&) {
        loader_.reset();
        loadFailure_ = partialRead(DataError(DataError::Kind::OutOfMemory, {}));
        return false;
    } catch (const DataError& error) {
        if (error.kind() == DataError::Kind::Abandoned)
            throw;
        loader_.reset();
        loadFailure_ = partialRead(error);
        return false;
    }
    return true;
}

void RecordTable::takeInTheRest(TableSnapshot whole) {
    const int first = firstRows_;
    // What this table did while the rest was read goes into it: the records it changed (the first
    // ones, and those known ahead, found or added, whose values are newer than the read's), those it
    // removed, and those it added, after all the others.
    for (int row = 0; row < loadedCount(); ++row) {
        const RecordId id = idAt(row);
        if (row >= first && appendedAhead_.count(id) > 0)
            continue;
        if (row >= first || changedDuringRead_.count(id) > 0) {
            if (const int at = whole.rowOf(id); at >= 0)
                storeRow(whole.columns, size_t(at), storedValues(row));
        }
    }
    for (const RecordId id : removedDuringRead_) {
        if (const int at = whole.rowOf(id); at >= 0) {
            whole.ids.erase(whole.ids.begin() + at);
            for (auto& column : whole.columns)
                column.erase(size_t(at));
        }
    }
    for (int row = first; row < loadedCount(); ++row) {
        const RecordId id = idAt(row);
        if (appendedAhead_.count(id) == 0 || whole.rowOf(id) >= 0)
            continue;
        whole.ids.push_back(id);
        for (size_t field = 0; field < columns_.size(); ++field) {
            if (isNull(row, int(field)))
                whole.columns[field].appendNull();
            else
                whole.columns[field].append(bytes(row, int(field)));
        }
    }
    rowsBeforeTheRest_.assign(ids_.begin() + first, ids_.end());
    loader_.reset();
    columns_ = std::move(whole.columns);
    ids_ = std::move(whole.ids);
    firstRows_ = loadedCount();
    appendedAhead_.clear();
    changedDuringRead_.clear();
    removedDuringRead_.clear();
    if (loadedCount() > first || !rowsBeforeTheRest_.empty())
        Q_EMIT recordsLoaded(first);
    rowsBeforeTheRest_.clear();
}

void RecordTable::waitUntilLoaded() {
    if (busy_ && loader_)
        throw DataError(DataError::Kind::Locked,
                        QStringLiteral("Tabel %1 masih menunggu jawaban server untuk pekerjaan sebelumnya. Tunggu "
                                       "sampai selesai, lalu coba lagi.")
                            .arg(QLatin1String(table_.name)));
    if (!finishReading())
        throw *loadFailure_;
}

void RecordTable::adoptWholeSnapshot() {
    // A write or a find waiting for a server holds rows it will come back to: the rest comes after
    // it; one waiting for the rest takes it in itself.
    if (waitingForTheRest_)
        return;
    if (busy_) {
        restWaiting_ = true;
        return;
    }
    // Whoever needed the rest first has already adopted it, or been refused with the failure.
    if (!loader_ || !loader_->isDone())
        return;
    try {
        if (!finishReading())
            Q_EMIT readFailed(loadFailure_->text());
    } catch (const DataError&) {
        // The read has ended: whole() does not wait, and so cannot be given up.
    }
    if (!loader_ && !waiting_.empty())
        takeOutsideChanges({});
}

int RecordTable::recordCount() {
    waitUntilLoaded();
    return loadedCount();
}

int RecordTable::rowOf(RecordId id) const {
    // Identities grow in the order of entry, which is the snapshot's order; the records known ahead
    // of the read stand after the first ones in the order they came.
    const auto end = ids_.begin() + orderedRows();
    const auto found = std::lower_bound(ids_.begin(), end, id);
    if (found != end && *found == id)
        return static_cast<int>(found - ids_.begin());
    const auto ahead = std::find(end, ids_.end(), id);
    return ahead != ids_.end() ? static_cast<int>(ahead - ids_.begin()) : -1;
}

QString RecordTable::text(int row, int field) const {
    const std::string_view value = bytes(row, field);
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

StoredValues RecordTable::storedValues(int row) const {
    StoredValues values(columns_.size());
    for (size_t i = 0; i < columns_.size(); ++i) {
        const auto& column = columns_[i];
        if (!column.isNull(static_cast<size_t>(row))) {
            const auto stored = column.value(static_cast<size_t>(row));
            values[i] = StoredValue::text(QByteArray(stored.data(), static_cast<qsizetype>(stored.size())));
        }
    }
    return values;
}

RecordValues RecordTable::values(int row) const {
    return {table_, storedValues(row)};
}

int RecordTable::find(int field, const QString& value, int from) {
    if (field < 0 || field >= table_.fieldCount())
        throw DataError(DataError::Kind::Other, QStringLiteral("Field nomor %1 tidak ada.").arg(field));
    takeInTheRestIfRead();
    const QByteArray wanted = value.toUtf8();
    from = std::max(from, 0);
    if (!loader_) {
        waitUntilLoaded();
        if (from >= loadedCount())
            return loadedCount();
        return static_cast<int>(columns_[static_cast<size_t>(field)].find(static_cast<size_t>(from), view(wanted)));
    }
    // The first records in memory, then the rest through the engine.
    if (from < firstRows_) {
        const auto found = static_cast<int>(columns_[static_cast<size_t>(field)].find(size_t(from), view(wanted)));
        if (found < firstRows_)
            return found;
    }
    return findAhead(field, wanted, from);
}

int RecordTable::findAhead(int field, const QByteArray& value, int from) {
    if (from >= loadedCount())
        return loadedCount();
    const Errand errand(*this, QStringLiteral("mencari data pada"));
    // Forward from the last first record, or from the record known ahead at `from`.
    const RecordId after = from < firstRows_ ? firstLast_ : idAt(from) - 1;
    std::optional<std::pair<RecordId, StoredValues>> found;
    if (after < readUpTo_) {
        TableRead read{table_, allFields(table_), RowCondition::textEquals(field, value)};
        read.after = after;
        read.upTo = readUpTo_;
        read.limit = 1;
        connection_->read(
            read, [&](RecordId id, const StoredRow& row) { found.emplace(id, valuesOf(row, table_.fieldCount())); });
    }
    if (found) {
        if (const int row = rowOf(found->first); row >= 0)
            return row;
        prepareSnapshot(found->second, true);
        return addAtEnd(found->first, found->second);
    }
    // Past what the read covers: the records added here since.
    int best = loadedCount();
    RecordId bestId = 0;
    for (int row = firstRows_; row < loadedCount(); ++row) {
        const RecordId id = idAt(row);
        if (id > readUpTo_ && id > after && (bestId == 0 || id < bestId) && !isNull(row, field) &&
            bytes(row, field) == view(value)) {
            best = row;
            bestId = id;
        }
    }
    return best;
}

void RecordTable::prepareSnapshot(const StoredValues& values, bool appending) {
    try {
        if (appending && ids_.size() == ids_.capacity())
            ids_.reserve(ids_.capacity() + ids_.capacity() / 2 + 64);
        for (size_t i = 0; i < values.size(); ++i)
            columns_[i].prepare(view(values[i].bytes), appending);
    } catch (const std::bad_alloc&) {
        outOfMemoryWriting();
    }
}

void RecordTable::storeInSnapshot(int row, const StoredValues& values) {
    for (size_t i = 0; i < values.size(); ++i) {
        auto& column = columns_[i];
        const auto& value = values[i];
        if (static_cast<size_t>(row) == column.size()) {
            if (value.null)
                column.appendNull();
            else
                column.append(view(value.bytes));
        } else if (value.null) {
            column.setNull(static_cast<size_t>(row));
        } else {
            column.set(static_cast<size_t>(row), view(value.bytes));
        }
    }
    if (loader_ && row < firstRows_ && static_cast<size_t>(row) < ids_.size())
        changedDuringRead_.insert(idAt(row));
}

int RecordTable::addAtEnd(RecordId id, const StoredValues& values) {
    // After every other record; while the rest is read (or after it failed), after the records known
    // ahead of it. In the table's order otherwise: a save settled late may be older than records
    // added since, and goes between them.
    const bool ordered = !loader_ && firstRows_ == loadedCount();
    int row = loadedCount();
    if (ordered && !ids_.empty() && id < ids_.back())
        row = static_cast<int>(std::lower_bound(ids_.begin(), ids_.end(), id) - ids_.begin());
    ids_.insert(ids_.begin() + row, id);
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i].null)
            columns_[i].insertNull(size_t(row));
        else
            columns_[i].insert(size_t(row), view(values[i].bytes));
    }
    if (ordered)
        ++firstRows_;
    Q_EMIT recordAppended(row);
    return row;
}

int RecordTable::requireRow(RecordId id, const QString& action) {
    // The record is one of those there: the rest of the table need not be, only a read that ended
    // is taken in first.
    takeInTheRestIfRead();
    const int row = rowOf(id);
    if (row < 0) {
        throw DataError(
            DataError::Kind::NoCurrentRecord,
            QStringLiteral("Data yang akan %1 tidak ada lagi dalam tabel %2.").arg(action, QLatin1String(table_.name)));
    }
    return row;
}

QString RecordTable::summaryOf(const StoredValues& values) const {
    QStringList parts;
    for (int field = 0; field < std::min(table_.fieldCount(), 3); ++field) {
        const StoredValue& value = values[static_cast<size_t>(field)];
        if (!value.null && !value.bytes.isEmpty())
            parts << QStringLiteral("%1 %2").arg(QLatin1String(table_.fields[size_t(field)].name),
                                                 QString::fromUtf8(value.bytes));
    }
    return parts.isEmpty() ? QStringLiteral("tanpa isian") : parts.join(QStringLiteral(", "));
}

RecordId RecordTable::append(const RecordValues& values) {
    // A new record goes after the whole table: while it is read that is after what is there, but
    // once the rest could not be read its place is not known.
    if (loadFailure_)
        throw *loadFailure_;
    takeInTheRestIfRead();
    if (loadFailure_)
        throw *loadFailure_;
    const StoredValues& typed = values.stored();
    // The same values as a save whose answer was lost: that save tried again, with its key.
    const auto sameSave = [this, &typed] {
        return std::find_if(unsettled_.begin(), unsettled_.end(),
                            [&typed](const UnsettledSave& save) { return save.values == typed; });
    };
    if (const auto earlier = sameSave();
        earlier != unsettled_.end() && earlier->stored && rowOf(*earlier->stored) >= 0) {
        const RecordId id = *earlier->stored;
        unsettled_.erase(earlier);
        return id;
    }
    const auto earlier = sameSave();
    const SaveKey key =
        earlier != unsettled_.end() ? earlier->key : QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    const Errand errand(*this, QStringLiteral("menyimpan data baru pada"));
    prepareSnapshot(typed, true);
    StoredRecord stored;
    try {
        // What the snapshot keeps is what the database gives back, so the next write compares like with like.
        stored = connection_->insert(table_, typed, key);
    } catch (const UnsettledWrite& unsettled) {
        watchUnsettled(key, unsettled.session());
        if (sameSave() == unsettled_.end())
            unsettled_.push_back({key, typed, {}});
        throw DataError(
            unsettled.kind(),
            QStringLiteral("%1\nBelum dapat dipastikan apakah data baru ini (%2) sudah tersimpan di server. "
                           "DIKLAT memeriksanya dan akan memberi tahu begitu server menjawab. Menyimpannya "
                           "sekali lagi dengan isian yang sama tidak akan menyimpannya dua kali.")
                .arg(unsettled.text(), summaryOf(typed)),
            unsettled.detail());
    }
    std::erase_if(unsettled_, [&key](const UnsettledSave& save) { return save.key == key; });
    if (rowOf(stored.id) >= 0)
        return stored.id;
    prepareSnapshot(stored.values, true);
    addAtEnd(stored.id, stored.values);
    if (loader_)
        appendedAhead_.insert(stored.id);
    if (stored.storedBefore) {
        Q_EMIT saveSettled(QStringLiteral("Data baru ini (%1) ternyata sudah tersimpan pada percobaan sebelumnya; "
                                          "data itu tidak disimpan dua kali.")
                               .arg(summaryOf(stored.values)));
    }
    return stored.id;
}

void RecordTable::appendToSnapshot(RecordId id, const StoredRow& record) {
    if (ids_.size() == ids_.capacity())
        ids_.reserve(ids_.capacity() + ids_.capacity() / 2 + 64);
    for (size_t i = 0; i < columns_.size(); ++i) {
        auto& column = columns_[i];
        if (record.isNull(static_cast<int>(i))) {
            column.prepare({}, true);
            column.appendNull();
        } else {
            const std::string_view text = record.text(static_cast<int>(i));
            column.prepare(text, true);
            column.append(text);
        }
    }
    ids_.push_back(id);
}

void RecordTable::keepFirst(int rows) {
    ids_.resize(static_cast<size_t>(rows));
    for (auto& column : columns_)
        column.keepFirst(static_cast<size_t>(rows));
}

qint64 RecordTable::appendAll(const NewBatch& batch) {
    // The new records go after the whole snapshot.
    waitUntilLoaded();
    const Errand errand(*this, QStringLiteral("menyimpan data baru pada"));
    const int first = loadedCount();
    try {
        // What the snapshot keeps is what the database gives back, as for a single new record; it is
        // taken in as the engine hands it over and dropped again unless the whole batch is committed.
        const std::unique_ptr<NewRecords> records =
            connection_->insertTogether([this](const TableSchema& table, RecordId id, const StoredRow& record) {
                if (&table == &table_)
                    appendToSnapshot(id, record);
            });
        for (const auto& [table, values] : batch.alsoWritten)
            records->add(*table, values);
        StoredValues values(static_cast<size_t>(table_.fieldCount()));
        constexpr qint64 progressEvery = 1024;
        for (qint64 index = 0; index < batch.count; ++index) {
            if (batch.progress && index % progressEvery == 0)
                batch.progress(index, batch.count);
            batch.values(index, values);
            records->add(table_, values);
        }
        if (batch.progress)
            batch.progress(batch.count, batch.count);
        records->commit();
    } catch (const std::bad_alloc&) {
        keepFirst(first);
        outOfMemoryWriting();
    } catch (...) {
        keepFirst(first);
        throw;
    }
    const int gained = loadedCount() - first;
    if (gained > 0)
        Q_EMIT recordsAppended(first);
    return gained;
}

int RecordTable::readAppended() {
    waitUntilLoaded();
    const Errand errand(*this, QStringLiteral("membaca"));
    const int first = loadedCount();
    TableRead read{table_, SqlBuilder::allFields(table_)};
    if (!ids_.empty())
        read.after = ids_.back();
    try {
        connection_->read(read, [this](RecordId id, const StoredRow& record) { appendToSnapshot(id, record); });
    } catch (const std::bad_alloc&) {
        keepFirst(first);
        outOfMemoryWriting();
    } catch (...) {
        keepFirst(first);
        throw;
    }
    const int gained = loadedCount() - first;
    if (gained > 0)
        Q_EMIT recordsAppended(first);
    return gained;
}

void RecordTable::watchUnsettled(const SaveKey& key, qint64 session) {
    if (!saveCheck_) {
        saveCheck_ = std::make_unique<SaveCheck>(
            connection_->source(), table_, [this](const SaveKey& settled, const SaveOutcome& outcome) {
                // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks)
                QMetaObject::invokeMethod(
                    this, [this, settled, outcome] { settle(settled, outcome); }, Qt::QueuedConnection);
            });
    }
    saveCheck_->watch(key, session);
}

void RecordTable::settle(const SaveKey& key, const SaveOutcome& outcome) {
    if (busy_) {
        settlementsWaiting_.emplace_back(key, outcome);
        return;
    }
    const auto save = std::find_if(unsettled_.begin(), unsettled_.end(),
                                   [&key](const UnsettledSave& unsettled) { return unsettled.key == key; });
    if (save == unsettled_.end())
        return;
    if (outcome.state == SaveOutcome::State::NotStored) {
        const QString summary = summaryOf(save->values);
        unsettled_.erase(save);
        Q_EMIT saveSettled(QStringLiteral("Data baru yang tadi belum pasti tersimpan (%1) ternyata tidak tersimpan di "
                                          "server. Simpan sekali lagi bila data itu masih diperlukan.")
                               .arg(summary));
        return;
    }
    const StoredRecord& record = outcome.record;
    save->stored = record.id;
    if (rowOf(record.id) < 0) {
        try {
            prepareSnapshot(record.values, true);
            addAtEnd(record.id, record.values);
            if (loader_)
                appendedAhead_.insert(record.id);
        } catch (const DataError&) {
            // Out of memory: the record shows when the table is read again; the clerk is told all the same.
        }
    }
    Q_EMIT saveSettled(QStringLiteral("Data baru yang tadi belum pasti tersimpan (%1) ternyata sudah tersimpan di "
                                      "server. Data itu tidak akan tersimpan dua kali: menyimpannya lagi dengan "
                                      "isian yang sama hanya melanjutkan.")
                           .arg(summaryOf(record.values)));
}

void RecordTable::change(RecordId id, const RecordValues& values) {
    const Errand errand(*this, QStringLiteral("mengubah data pada"));
    int row = requireRow(id, QStringLiteral("diubah"));
    const StoredValues& typed = values.stored();
    prepareSnapshot(typed, false);
    StoredValues stored;
    try {
        stored = connection_->update(table_, id, storedValues(row), typed);
    } catch (const UnsettledWrite& unsettled) {
        // Tried again, a change already stored meets its own values and is refused as a change made
        // elsewhere, showing what is stored: never written twice over something else.
        throw DataError(unsettled.kind(),
                        QStringLiteral("%1\nBelum dapat dipastikan apakah perubahan ini sudah tersimpan di server. "
                                       "Tutup lalu buka kembali jendela ini sebentar lagi untuk melihat data yang "
                                       "tersimpan.")
                            .arg(unsettled.text()),
                        unsettled.detail());
    } catch (const DataError& error) {
        if (error.kind() == DataError::Kind::Conflict)
            refuseStale(row, RefusedChange::Attempt::Change, typed);
        throw;
    }
    row = rowOf(id);
    if (row < 0)
        return;
    prepareSnapshot(stored, false);
    storeInSnapshot(row, stored);
    Q_EMIT recordChanged(row);
}

void RecordTable::remove(RecordId id) {
    const Errand errand(*this, QStringLiteral("menghapus data pada"));
    const int row = requireRow(id, QStringLiteral("dihapus"));
    try {
        connection_->remove(table_, id, storedValues(row));
    } catch (const UnsettledWrite& unsettled) {
        throw DataError(unsettled.kind(),
                        QStringLiteral("%1\nBelum dapat dipastikan apakah data ini sudah terhapus di server. Tutup "
                                       "lalu buka kembali jendela ini sebentar lagi untuk melihatnya.")
                            .arg(unsettled.text()),
                        unsettled.detail());
    } catch (const DataError& error) {
        if (error.kind() == DataError::Kind::Conflict)
            refuseStale(row, RefusedChange::Attempt::Delete, {});
        throw;
    }
    if (const int now = rowOf(id); now >= 0)
        dropFromSnapshot(now);
}

void RecordTable::dropFromSnapshot(int row) {
    const RecordId id = idAt(row);
    if (loader_) {
        removedDuringRead_.insert(id);
        appendedAhead_.erase(id);
    }
    if (row < firstRows_)
        --firstRows_;
    ids_.erase(ids_.begin() + row);
    for (auto& column : columns_)
        column.erase(static_cast<size_t>(row));
    Q_EMIT recordRemoved(row);
}

std::optional<StoredValues> RecordTable::readAgain(int row) {
    const int count = table_.fieldCount();
    std::optional<StoredValues> now;
    connection_->readRecords(table_, allFields(table_), {ids_[static_cast<size_t>(row)]},
                             [&now, count](RecordId, const StoredRow& record) { now = valuesOf(record, count); });
    return now;
}

void RecordTable::refuseStale(int row, RefusedChange::Attempt attempt, const StoredValues& typed) {
    const StoredValues shown = storedValues(row);
    std::optional<StoredValues> now;
    bool readAgainOk = true;
    try {
        now = readAgain(row);
        if (now)
            prepareSnapshot(*now, false);
    } catch (const DataError&) {
        readAgainOk = false;
    }
    if (!readAgainOk) {
        // The snapshot keeps what the window showed; the next write of it meets the same check.
        Q_EMIT recordChanged(row);
    } else if (now) {
        storeInSnapshot(row, *now);
        Q_EMIT recordChanged(row);
    } else {
        dropFromSnapshot(row);
    }
    throw RefusedChange::of(table_, attempt, shown, typed, now, readAgainOk);
}

std::size_t RecordTable::memoryUsed() {
    waitUntilLoaded();
    std::size_t bytes = ids_.capacity() * sizeof(RecordId);
    for (const auto& column : columns_)
        bytes += column.memoryUsed();
    return bytes;
}

RecordHold::RecordHold(std::weak_ptr<RecordTable> table, RecordId id) : table_(std::move(table)), id_(id) {
    if (const auto held = table_.lock())
        ++held->holds_[id_];
}

RecordHold::~RecordHold() {
    if (const auto held = table_.lock())
        held->release(id_);
}

std::shared_ptr<RecordHold> RecordTable::hold(RecordId id) {
    return std::make_shared<RecordHold>(weak_from_this(), id);
}

void RecordTable::release(RecordId id) {
    const auto held = holds_.find(id);
    if (held == holds_.end() || --held->second > 0)
        return;
    holds_.erase(held);
    if (waiting_.count(id) > 0)
        takeOutsideChanges({});
}

void RecordTable::takeOutsideChanges(const std::vector<RecordId>& ids) {
    waiting_.insert(ids.begin(), ids.end());
    // The snapshot is one moment of the table: what changed after it is read once it is whole. A
    // write or find waiting for its answer has the connection: they are read after it.
    if (loader_ || busy_)
        return;
    std::vector<RecordId> due;
    for (const RecordId id : waiting_) {
        if (holds_.count(id) == 0)
            due.push_back(id);
    }
    if (due.empty())
        return;
    try {
        readOutsideChanges(due);
    } catch (const DataError&) {
        // Read at the next change, or when the clerk's own write meets it.
    } catch (const std::bad_alloc&) {
    }
}

void RecordTable::takeWaitingChanges() {
    takeOutsideChanges({});
}

void RecordTable::readOutsideChanges(std::vector<RecordId> ids) {
    const Errand errand(*this, QStringLiteral("membaca perubahan dari pengguna lain pada"));
    std::vector<int> fields(static_cast<size_t>(table_.fieldCount()));
    for (int i = 0; i < table_.fieldCount(); ++i)
        fields[static_cast<size_t>(i)] = i;
    // A few thousand at a time: a statement's list of identities stays small.
    constexpr size_t batch = 2000;
    for (size_t first = 0; first < ids.size(); first += batch) {
        const std::vector<RecordId> part(ids.begin() + static_cast<std::ptrdiff_t>(first),
                                         ids.begin() +
                                             static_cast<std::ptrdiff_t>(std::min(ids.size(), first + batch)));
        std::map<RecordId, StoredValues> found;
        connection_->readRecords(table_, fields, part, [&found, this](RecordId id, const StoredRow& record) {
            StoredValues values(static_cast<size_t>(table_.fieldCount()));
            for (int i = 0; i < table_.fieldCount(); ++i) {
                if (!record.isNull(i)) {
                    const std::string_view text = record.text(i);
                    values[static_cast<size_t>(i)] =
                        StoredValue::text(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
                }
            }
            found.emplace(id, std::move(values));
        });
        for (const RecordId id : part) {
            const auto now = found.find(id);
            adopt(id, now == found.end() ? std::nullopt : std::optional<StoredValues>(now->second));
            waiting_.erase(id);
        }
    }
}

void RecordTable::adopt(RecordId id, const std::optional<StoredValues>& now) {
    const int row = rowOf(id);
    if (!now) {
        if (row >= 0)
            dropFromSnapshot(row);
        return;
    }
    if (row >= 0) {
        // The table's own writes come back this way too, and change nothing.
        if (storedValues(row) == *now)
            return;
        prepareSnapshot(*now, false);
        storeInSnapshot(row, *now);
        Q_EMIT recordChanged(row);
        return;
    }
    // A record added elsewhere takes its place in the order of entry, mostly after every other one.
    prepareSnapshot(*now, true);
    addAtEnd(id, *now);
}

void RecordTable::readHistory(HistoryRead read, const std::function<void(const HistoryEntry&)>& handle) {
    const Errand errand(*this, QStringLiteral("membaca riwayat"));
    read.table = &table_;
    connection_->readHistory(read, handle);
}

QStringList RecordTable::historyClerks() {
    const Errand errand(*this, QStringLiteral("membaca riwayat"));
    return connection_->historyClerks(&table_);
}

RecordId RecordTable::restoreFromHistory(qint64 number) {
    waitUntilLoaded();
    const Errand errand(*this, QStringLiteral("mengembalikan data pada"));
    const RestoredRecord restored = connection_->restoreFromHistory(number);
    adopt(restored.id, restored.values);
    return restored.id;
}
