/*
 * Holds the process-wide logger and writes records to standard error. install_from_env builds it
 * from the environment and publishes a pointer; enabled and write load that pointer on each call
 * and give up while it is null. After publication the filter and colour are only read, so the
 * mutex covers the output alone.
 */
#include "log/log.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include "log/filter.h"
#include "log/format.h"

namespace norvanta::log {

namespace {

struct Logger {
    Filter filter;
    bool colour = false;
    std::mutex write_lock;
};

// The process-wide logger: set once, never replaced.
std::once_flag install_once;
std::atomic<Logger*> installed{nullptr};

// The view points into the environment's own storage, so it must be used before the variable is
// changed.
std::optional<std::string_view> env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string_view(value);
}

}  // namespace

void install_from_env() {
    std::call_once(install_once, [] {
        ParsedFilter parsed = parse_filter_spec(env("NORVANTA_LOG"));
        for (const auto& error : parsed.errors) {
            std::string line = warning_line(error) + "\n";
            std::fwrite(line.data(), 1, line.size(), stderr);
        }
        auto* logger = new Logger;  // lives for the whole process
        logger->filter = std::move(parsed.filter);
        logger->colour = use_colour(parse_style(env("NORVANTA_LOG_STYLE")), isatty(STDERR_FILENO) == 1, env("TERM"));
        // Stored last, with release order: a thread whose acquire load sees the pointer also sees
        // the filter and colour set above.
        installed.store(logger, std::memory_order_release);
    });
}

bool enabled(Level level, std::string_view target) {
    Logger* logger = installed.load(std::memory_order_acquire);
    return logger != nullptr && logger->filter.enabled(level, target);
}

void write(Level level, std::string_view target, std::string_view message) {
    Logger* logger = installed.load(std::memory_order_acquire);
    // The filter runs first, so a dropped record costs neither formatting nor the lock.
    if (logger == nullptr || !logger->filter.matches(level, target, message)) return;
    std::string line = format_line(std::chrono::system_clock::now(), level, target, message, logger->colour);
    // Taken after formatting, so lines stay whole, but the timestamps of two threads may appear
    // slightly out of order.
    std::lock_guard guard(logger->write_lock);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace norvanta::log
