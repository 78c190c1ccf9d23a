/*
 * Turns signals into calls on the event loop through a non-blocking pipe. The setup call makes the
 * pipe, puts a notifier on its read end and only then installs the handler; each signal becomes
 * one byte, which the notifier's callback reads back and passes to `handle`.
 */
#include "lib/signal_events.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>

namespace norvanta {

namespace {

// The pipe each signal's number is written into, by signal number: its descriptor plus one (0: none).
std::array<std::atomic<int>, NSIG> g_write_ends{};

void on_signal(int number) {
    // The write may change errno while the interrupted code is about to read it.
    const int saved = errno;
    const char byte = char(number);
    if (const int end = g_write_ends[std::size_t(number)].load(); end > 0) {
        [[maybe_unused]] ssize_t written = ::write(end - 1, &byte, 1);
    }
    errno = saved;
}

}  // namespace

bool handle_signals_in_loop(std::initializer_list<int> numbers, std::function<void(int)> handle) {
    int ends[2] = {-1, -1};
    // Non-blocking at both ends: a full pipe cannot stall the signal handler, and the read loop
    // ends once the pipe is empty.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    auto* notifier = new QSocketNotifier(ends[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [read_end = ends[0], handle] {
        char byte = 0;
        while (::read(read_end, &byte, 1) == 1) handle(int(byte));
    });
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : numbers) {
        // Stored before sigaction, so the first signal already finds its descriptor.
        g_write_ends[std::size_t(number)].store(ends[1] + 1);
        ::sigaction(number, &action, nullptr);
    }
    return true;
}

}  // namespace norvanta
