#include "DataSession.h"

#include "ChangeWatcher.h"
#include "Platform.h"
#include "RecordSource.h"
#include "Schema.h"

#include <algorithm>

namespace {
size_t slot(SharedSource source) {
    return static_cast<size_t>(source);
}
} // namespace

DataSession::DataSession(const Settings& settings, QObject* parent) : QObject(parent), settings_(settings) {}

// The shared tables' cursors are its children and go with it; the watcher stops first.
DataSession::~DataSession() {
    watcher_.reset();
}

DataSource DataSession::source() const {
    DataSource source = DataSource::fromSettings(settings_);
    source.marksFolderInUse = true;
    source.clerk = clerk();
    return source;
}

void DataSession::signInAs(const QString& user) {
    clerk_ = user;
}

QString DataSession::clerk() const {
    return signedIn() ? clerk_ : Platform::userName();
}

void DataSession::watch(const DataSource& source) {
    if (watcher_ && watcher_->watches(source))
        return;
    watcher_ = std::make_unique<ChangeWatcher>(source);
    connect(watcher_.get(), &ChangeWatcher::changed, this, &DataSession::tell);
}

void DataSession::follow(RecordTable& table) {
    std::erase_if(followed_, [](const QPointer<RecordTable>& followed) { return followed.isNull(); });
    followed_.emplace_back(&table);
    connect(&table, &QObject::destroyed, this, [this] {
        // When no window shows a table any more, nobody needs to hear of changes.
        std::erase_if(followed_, [](const QPointer<RecordTable>& followed) { return followed.isNull(); });
        if (followed_.empty())
            watcher_.reset();
    });
}

void DataSession::tell(const TableSchema* table, const std::vector<RecordId>& ids) {
    // A copy: reading a table again may close a window (a failure it reports), and its table with it.
    const std::vector<QPointer<RecordTable>> followed = followed_;
    for (const QPointer<RecordTable>& open : followed) {
        if (open && &open->schema() == table)
            open->takeOutsideChanges(ids);
    }
}

RecordSource* DataSession::ownView(const TableSchema& table, QObject* parent) {
    const DataSource source = this->source();
    watch(source);
    auto* view = new RecordSource(source, table, parent);
    view->setObjectName(QStringLiteral("Adodc1"));
    follow(view->records());
    return view;
}

const TableSchema& DataSession::tableOf(SharedSource source) {
    switch (source) {
    case SharedSource::Participants:
        return Schema::tdnp();
    case SharedSource::Materials:
        return Schema::tmateri();
    case SharedSource::Units:
        return Schema::tunit();
    }
    return Schema::tdnp();
}

RecordSource& DataSession::shared(SharedSource source) {
    QPointer<RecordSource>& open = open_[slot(source)];
    if (!open) {
        const DataSource data = this->source();
        watch(data);
        open = new RecordSource(data, tableOf(source), this);
        open->setObjectName(QStringLiteral("Adodc1"));
        follow(open->records());
    }
    return *open;
}

RecordSource* DataSession::findShared(SharedSource source) const {
    return open_[slot(source)].data();
}

RecordSource* DataSession::view(SharedSource source, QObject* parent) {
    RecordSource* view = RecordSource::peerOf(shared(source), parent);
    view->setObjectName(QStringLiteral("Adodc1"));
    return view;
}

void DataSession::release(const RecordSource* view) {
    for (auto& open : open_) {
        if (open && view && open->isPeerOf(*view)) {
            // A dialog may still be on its way through a step that uses it; it goes when that is done.
            open->deleteLater();
            open.clear();
        }
    }
}
