// A worker thread's wait for an answer given on the GUI thread (a prompt's choice, a sign-in
// window's result) that the program's quit always ends: `end_gui_waits` closes whatever was shown
// for a wait and ends every wait, then and later, with its own quit answer.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace norvanta::gui {

// Closes what was shown for a wait (GUI thread).
using Closer = std::function<void()>;

namespace detail {

struct Wait;
std::shared_ptr<Wait> new_wait();
std::mutex& wait_mutex();
// Marks the wait answered (under wait_mutex); false when it already was, or the waits ended.
bool settle_locked(Wait& wait);
// Posts `show` to the GUI thread; false without a GUI thread to run it.
bool post_show(const std::shared_ptr<Wait>& wait, std::function<Closer()> show);
// Blocks until the wait was settled or the waits ended; then nothing more settles it.
void block(Wait& wait, std::unique_lock<std::mutex>& lock);

}  // namespace detail

// Runs `show` on the GUI thread and waits for the answer it gives through the function it gets
// (once, from any thread). `show` returns how to close what it showed. When the program quits
// first, what was shown is closed and the wait ends with `on_quit`; none without a GUI thread.
// Never to be called on the GUI thread (it would wait on itself).
template <class T>
std::optional<T> show_and_wait(std::function<Closer(std::function<void(T)> answer)> show, T on_quit) {
    auto wait = detail::new_wait();
    auto slot = std::make_shared<std::optional<T>>();
    std::function<void(T)> answer = [wait, slot](T value) {
        std::lock_guard guard(detail::wait_mutex());
        if (detail::settle_locked(*wait)) *slot = std::move(value);
    };
    if (!detail::post_show(wait, [show = std::move(show), answer = std::move(answer)] { return show(answer); }))
        return std::nullopt;
    std::unique_lock lock(detail::wait_mutex());
    detail::block(*wait, lock);
    if (*slot) return std::move(**slot);
    return on_quit;
}

// The program quits (GUI thread): what is shown for waiting workers is closed, and every wait,
// now and later, ends with its quit answer.
void end_gui_waits();

// Whether `end_gui_waits` has run.
bool gui_waits_ended();

}  // namespace norvanta::gui
