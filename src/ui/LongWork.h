#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QtGlobal>
#include <chrono>
#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

// The wait cursor for as long as the object lives: for work that blocks the window briefly (a
// search, loading a table).
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Work that may block the program for longer (a report to PDF or to the printer): the wait cursor at
// once, and once the work has taken longer than about a second, a progress dialog that keeps the
// screen alive and offers "Batal". The work reports through progress(), the engine's callback.
class LongWork {
public:
    static constexpr std::chrono::milliseconds patience{1000};

    // `label` says what is being done ("Menyimpan laporan ke PDF..."). Without `cancellable` the
    // dialog has no Batal button.
    LongWork(QWidget* window, QString label, bool cancellable = true, std::chrono::milliseconds showAfter = patience);
    ~LongWork();
    LongWork(const LongWork&) = delete;
    LongWork& operator=(const LongWork&) = delete;

    // What the steps are, as the dialog counts them: "data" (records) or "halaman" (pages). It then
    // says "481.000 dari 1.000.000 data"; without one it shows the bare figures.
    void countIn(QString unit) { unit_ = std::move(unit); }
    // `done` of `total` steps (total 0 while unknown). False once the clerk pressed Batal.
    bool progress(qint64 done, qint64 total);
    // The same, as the callback the report engine takes.
    std::function<bool(int, int)> callback() {
        return [this](int done, int total) { return progress(done, total); };
    }
    bool cancelled() const { return cancelled_; }
    // The dialog while it is shown, else nullptr; for tests.
    QProgressDialog* dialog() const { return dialog_.get(); }

private:
    void showDialog();

    WaitCursor cursor_;
    QPointer<QWidget> window_;
    QString label_;
    QString unit_;
    bool cancellable_;
    std::chrono::milliseconds showAfter_;
    QElapsedTimer started_;
    QElapsedTimer lastUpdate_;
    std::unique_ptr<QProgressDialog> dialog_;
    bool cancelled_ = false;
};
