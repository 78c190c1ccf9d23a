// Worker threads for blocking work (a command body, a call that waits on a socket or on the user).
// Unlike the toolkit's pool, a thread the system refuses (process or address-space limit) fails
// only the work that needed it: nothing is counted for a thread that never started, so later work
// runs once the system has threads again. Nothing ever waits on it without a bound: the owner asks
// whether it is idle, and work still running when the pool goes is let go (its threads keep what
// they need alive).
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "core/result.h"

namespace norvanta::framework {

class WorkPool {
public:
    // Up to `max_threads` threads; an idle one ends after `idle_expiry` (never with a zero expiry).
    explicit WorkPool(int max_threads, std::chrono::milliseconds idle_expiry = std::chrono::seconds(30));
    // Work not started yet is dropped; running work is not waited for.
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    // Queues `work` in order; a free thread takes it, else a new one when fewer than the maximum
    // run, else the next one that becomes free. Fails, with `work` dropped, when the system refuses
    // the new thread it needs.
    Status start(std::function<void()> work);

    // Nothing queued and nothing running.
    bool idle() const;
    // Waits up to `timeout` until idle; whether it is.
    bool wait_for_idle(std::chrono::milliseconds timeout) const;

    int max_threads() const;
    void set_max_threads(int max_threads);

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace norvanta::framework
