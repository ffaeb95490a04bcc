#pragma once

#include "DiklatWindow.h"
#include "RecordSource.h"

// A hidden-loadable window owning a record source over one table, standing in for a browse window
// in tests of the dialogs that work through a browse window's record source.
class StubBrowseWindow : public DiklatWindow, public RecordSourceOwner {
public:
    StubBrowseWindow(const QString& name, const QString& databasePath, const TableSchema& table)
        : DiklatWindow(name, name, 6000, 4000), source_(databasePath, table, 200, this) {}
    RecordSource& recordSource() override { return source_; }

private:
    RecordSource source_;
};
