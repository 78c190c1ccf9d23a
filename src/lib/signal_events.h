#pragma once

#include <functional>
#include <initializer_list>

namespace norvanta {

// Runs `handle` on the event loop with the number of each of `numbers` that arrives: the signal
// handler itself only writes the number into a pipe the loop reads (nothing else may run inside a
// signal handler). Call it once for a set of signals, after the toolkit application exists; false
// when no pipe could be made (nothing is installed then).
bool handle_signals_in_loop(std::initializer_list<int> numbers, std::function<void(int)> handle);

}  // namespace norvanta
