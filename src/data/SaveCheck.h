#pragma once

#include "Connection.h"

#include <functional>
#include <memory>
#include <thread>

// Asks a server what became of new records whose save was not answered, on a thread of its own and
// every few seconds, until it can tell for each (Connection::outcomeOf). `settled` is called on that
// thread with the answer, never after the check is gone.
class SaveCheck {
public:
    using Settled = std::function<void(const SaveKey& key, const SaveOutcome& outcome)>;

    SaveCheck(DataSource source, const TableSchema& table, Settled settled);
    // Stops; a check that waits for a server that does not answer is left to end by itself.
    ~SaveCheck();
    SaveCheck(const SaveCheck&) = delete;
    SaveCheck& operator=(const SaveCheck&) = delete;

    // The save with this key, run by the server's process `session`, is to be found out.
    void watch(const SaveKey& key, qint64 session);

private:
    struct State;
    static void run(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
    std::thread thread_;
};
