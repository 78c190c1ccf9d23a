/*
 * Blocks worker threads on one shared condition variable until their own wait is settled or the
 * program quits. A wait is shown by a task posted to the GUI thread, answered through
 * settle_locked, and kept in the shown set only while unanswered. One mutex guards the flags,
 * closers and set, and is released while windows are shown or closed.
 */
#include "native/gui/gui_wait.h"

#include <condition_variable>
#include <set>
#include <vector>

#include "native/gui/gui_thread.h"

namespace norvanta::gui {

namespace detail {

struct Wait {
    bool settled = false;
    Closer close;  // set on the GUI thread once shown
};

namespace {

std::condition_variable g_changed;
bool g_ended = false;
// Waits whose `show` ran and that are not settled yet (under wait_mutex).
std::set<std::shared_ptr<Wait>>& shown() {
    // Not destroyed at exit, so a thread still waiting then finds it intact.
    static auto* waits = new std::set<std::shared_ptr<Wait>>;
    return *waits;
}

}  // namespace

std::shared_ptr<Wait> new_wait() { return std::make_shared<Wait>(); }

std::mutex& wait_mutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

bool settle_locked(Wait& wait) {
    if (wait.settled || g_ended) return false;
    wait.settled = true;
    wait.close = nullptr;
    for (auto it = shown().begin(); it != shown().end(); ++it)
        if (it->get() == &wait) {
            shown().erase(it);
            break;
        }
    g_changed.notify_all();
    return true;
}

bool post_show(const std::shared_ptr<Wait>& wait, std::function<Closer()> show) {
    return post_to_gui_thread([wait, show = std::move(show)] {
        {
            std::lock_guard guard(wait_mutex());
            if (g_ended || wait->settled) return;
        }
        Closer close = show();
        std::lock_guard guard(wait_mutex());
        if (wait->settled) return;  // answered while being shown
        wait->close = std::move(close);
        shown().insert(wait);
    });
}

void block(Wait& wait, std::unique_lock<std::mutex>& lock) {
    // The condition is tested before sleeping, so an answer that came first is not missed; a
    // wake-up meant for another wait just sleeps again.
    g_changed.wait(lock, [&] { return wait.settled || g_ended; });
    wait.settled = true;  // a late answer changes nothing
}

}  // namespace detail

void end_gui_waits() {
    std::vector<Closer> closers;
    {
        std::lock_guard guard(detail::wait_mutex());
        if (detail::g_ended) return;
        detail::g_ended = true;
        // Closers are collected here and run after unlocking: one that answers its wait takes this
        // same mutex, which is not recursive.
        for (const auto& wait : detail::shown())
            if (wait->close) closers.push_back(std::move(wait->close));
        detail::shown().clear();
        detail::g_changed.notify_all();
    }
    for (auto& close : closers) close();
}

bool gui_waits_ended() {
    std::lock_guard guard(detail::wait_mutex());
    return detail::g_ended;
}

}  // namespace norvanta::gui
