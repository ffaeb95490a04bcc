#pragma once

#include "DataSession.h"
#include "MessageService.h"
#include "Settings.h"
#include "WindowContext.h"
#include "WindowRegistry.h"

#include <QElapsedTimer>
#include <QString>

class DiklatWindow;

// Answers "Masih ada data baru?" with Yes and notes when it was asked.
class QuestionClock : public MessageService {
public:
    MessageAnswer show(const Message& message) override;
    QString input(const QString&, const QString&) override { return {}; }
    QString saveFileName(const SaveQuestion&) override { return {}; }
    QElapsedTimer clock;
    double askedAfterMs = -1;
};

// frmdnp and frmbarudnp over one data folder, as the program makes them, for SIMPAN's figures.
class Desk {
public:
    // With `afterTheRead`, the whole table is there before the first SIMPAN.
    explicit Desk(const QString& folder, bool afterTheRead = true);
    ~Desk();
    Desk(const Desk&) = delete;
    Desk& operator=(const Desk&) = delete;

    // One SIMPAN with a new participant: milliseconds from the click to the question.
    double save(int number);
    DataSession& data() { return data_; }

private:
    Settings settings_;
    DataSession data_;
    QuestionClock messages_;
    WindowRegistry windows_;
    WindowContext context_;
    DiklatWindow* dialog_ = nullptr;
};
