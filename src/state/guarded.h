// A value behind its own lock. A holder that fails while holding the lock marks it
// poisoned; every later `lock()` then reports the lock unusable (nullopt).
#pragma once

#include <functional>
#include <mutex>
#include <optional>

namespace norvanta {

template <class T>
class Guarded {
public:
    explicit Guarded(T value = T{}) : value_(std::move(value)) {}

    // Runs `work` (which returns a value) with the value under the lock. Returns nullopt
    // when the lock is poisoned;
    // an exception thrown by `work` poisons the lock and is passed on.
    template <class F>
    auto with(F&& work) -> std::optional<std::invoke_result_t<F, T&>> {
        std::lock_guard guard(mutex_);
        if (poisoned_) return std::nullopt;
        try {
            return work(value_);
        } catch (...) {
            poisoned_ = true;
            throw;
        }
    }

    void poison_for_test() {
        std::lock_guard guard(mutex_);
        poisoned_ = true;
    }

private:
    std::mutex mutex_;
    bool poisoned_ = false;
    T value_;
};

}  // namespace norvanta
