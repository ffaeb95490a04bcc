#include "DataSession.h"

#include "RecordSource.h"
#include "Schema.h"

namespace {
size_t slot(SharedSource source) {
    return static_cast<size_t>(source);
}
} // namespace

DataSession::DataSession(const Settings& settings, QObject* parent) : QObject(parent), settings_(settings) {}

// The shared tables' cursors are its children and go with it.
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

RecordSource& DataSession::shared(SharedSource source) {
    QPointer<RecordSource>& open = open_[slot(source)];
    if (!open) {
        open = new RecordSource(this->source(), tableOf(source), this);
        open->setObjectName(QStringLiteral("Adodc1"));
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
