#pragma once

#include "DataSession.h"
#include "DiklatWindow.h"
#include "RecordSource.h"

#include <QPointer>

// A window that shows a shared table, standing in for a browse window in tests of the dialogs that
// work on one. Like a browse window it has a view of the table of its own, sharing its current
// record, and lets the table go when it closes.
class StubBrowseWindow : public DiklatWindow {
public:
    StubBrowseWindow(const QString& name, DataSession& data, SharedSource shown)
        : DiklatWindow(name, name, 6000, 4000), data_(&data), source_(data.view(shown, this)) {
        connect(this, &DiklatWindow::closed, this, [this] { data_->release(source_); });
    }
    ~StubBrowseWindow() override {
        if (data_)
            data_->release(source_);
    }
    RecordSource& recordSource() { return *source_; }

private:
    QPointer<DataSession> data_;
    RecordSource* source_;
};
