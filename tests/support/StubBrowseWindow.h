#pragma once

#include "DataSession.h"
#include "DiklatWindow.h"
#include "RecordSource.h"

#include <QPointer>

// A hidden-loadable window that shows a shared record source, standing in for a browse window in
// tests of the dialogs that work through one. Like a browse window it opens the source as it loads
// and lets it go when it closes.
class StubBrowseWindow : public DiklatWindow {
public:
    StubBrowseWindow(const QString& name, DataSession& data, SharedSource shown)
        : DiklatWindow(name, name, 6000, 4000), data_(&data), source_(&data.openShared(shown)) {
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
