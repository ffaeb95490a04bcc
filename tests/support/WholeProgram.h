#pragma once

#include "Application.h"
#include "DataSession.h"
#include "ScriptedMessageService.h"
#include "TestDataFolder.h"
#include "WindowRegistry.h"

#include <QStringList>
#include <memory>

class QWidget;

// The whole program started as the clerk starts it, on a data folder of its own with the shipped
// report layouts and one participant; for tests that go through every window. Closing it closes
// every window, the report previews included.
class WholeProgram {
public:
    WholeProgram();
    ~WholeProgram();
    WholeProgram(const WholeProgram&) = delete;
    WholeProgram& operator=(const WholeProgram&) = delete;

    WindowRegistry& windows() { return *windows_; }
    ScriptedMessageService& messages() { return *messages_; }
    TestDataFolder& data() { return *data_; }

    // The names of every window the program can open, sorted.
    static QStringList windowNames();
    // Runs the BDP report to the preview, as CETAK in frmcetbdp does, and returns the preview window.
    QWidget* openPreview();

private:
    std::unique_ptr<TestDataFolder> data_;
    std::unique_ptr<DataSession> session_;
    std::unique_ptr<ScriptedMessageService> messages_;
    std::unique_ptr<WindowRegistry> windows_;
    std::unique_ptr<Application> app_;
};
