/*
 * Keeps at most one open record source per shared table, in guarded pointers indexed by the enum
 * value. A dialog asks through shared(), which may first run the window loader; the window loaded
 * that way fills the slot through openShared(), and the dialog then gets the same object.
 */
#include "DataSession.h"

#include "RecordSource.h"
#include "Schema.h"

namespace {
size_t slot(SharedSource source) {
    return static_cast<size_t>(source);
}
} // namespace

DataSession::DataSession(const Settings& settings, QObject* parent) : QObject(parent), settings_(settings) {}

// The shared sources are its children and go with it.
DataSession::~DataSession() = default;

DataSource DataSession::source() const {
    DataSource source = DataSource::fromSettings(settings_);
    source.marksFolderInUse = true;
    return source;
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

RecordSource& DataSession::openShared(SharedSource source) {
    QPointer<RecordSource>& open = open_[slot(source)];
    if (!open) {
        open = new RecordSource(this->source(), tableOf(source), this);
        open->setObjectName(QStringLiteral("Adodc1"));
    }
    return *open;
}

RecordSource& DataSession::shared(SharedSource source) {
    if (!open_[slot(source)] && loader_)
        loader_(source);
    // Opens the source here if no loader is set or the loader left the slot empty.
    return openShared(source);
}

RecordSource* DataSession::findShared(SharedSource source) const {
    return open_[slot(source)].data();
}

void DataSession::release(RecordSource* source) {
    for (auto& open : open_) {
        if (open && open == source) {
            // Emptying the slot first lets openShared() build a fresh source while this one still
            // awaits deletion.
            open.clear();
            // Its window may still be on its way out and touch it; it goes when that is done.
            source->deleteLater();
        }
    }
}
