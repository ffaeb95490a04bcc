#include "SaveCheck.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {
// Often enough that the clerk hears soon after the server answers again, seldom enough that a
// server that is down is not pressed.
constexpr std::chrono::seconds interval{2};
} // namespace

struct SaveCheck::State {
    State(DataSource source, const TableSchema& table, Settled settled)
        : source(std::move(source)), table(table), settled(std::move(settled)) {}

    const DataSource source;
    const TableSchema& table;
    const Settled settled;
    std::mutex mutex;
    std::condition_variable changed;
    bool stop = false;
    bool running = false;
    struct Watched {
        SaveKey key;
        qint64 session;
    };
    std::vector<Watched> watched;
};

SaveCheck::SaveCheck(DataSource source, const TableSchema& table, Settled settled)
    : state_(std::make_shared<State>(std::move(source), table, std::move(settled))) {}

SaveCheck::~SaveCheck() {
    bool running = false;
    {
        const std::lock_guard lock(state_->mutex);
        state_->stop = true;
        running = state_->running;
        state_->changed.notify_all();
    }
    if (!thread_.joinable())
        return;
    // Between two checks it stops at once; in the middle of one it may wait for a server's time-out.
    if (running)
        thread_.detach();
    else
        thread_.join();
}

void SaveCheck::watch(const SaveKey& key, qint64 session) {
    const std::lock_guard lock(state_->mutex);
    state_->watched.push_back({key, session});
    state_->changed.notify_all();
    if (!thread_.joinable())
        thread_ = std::thread([state = state_] { run(state); });
}

void SaveCheck::run(const std::shared_ptr<State>& state) {
    std::unique_ptr<Connection> connection;
    for (;;) {
        std::vector<State::Watched> watched;
        {
            std::unique_lock lock(state->mutex);
            state->changed.wait_for(lock, interval, [&state] { return state->stop; });
            if (state->stop)
                return;
            watched = state->watched;
            state->running = true;
        }
        std::vector<std::pair<SaveKey, SaveOutcome>> answers;
        try {
            if (!connection)
                connection = Connection::open(state->source);
            for (const State::Watched& save : watched) {
                const SaveOutcome outcome = connection->outcomeOf(state->table, save.key, save.session);
                if (outcome.state != SaveOutcome::State::Unknown)
                    answers.emplace_back(save.key, outcome);
            }
        } catch (const DataError&) {
            // The server is still away: asked again at the next round, on a connection made afresh.
            connection.reset();
        }
        const std::lock_guard lock(state->mutex);
        state->running = false;
        if (state->stop)
            return;
        for (const auto& answer : answers) {
            std::erase_if(state->watched, [&answer](const State::Watched& save) { return save.key == answer.first; });
            state->settled(answer.first, answer.second);
        }
    }
}
