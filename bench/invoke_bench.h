// The page-to-native round trip of `greet` in the real app window, against a bare web-channel
// echo object in a plain web view of the same engine, in the same process.
#pragma once

#include <string>

namespace norvanta::bench {

// Builds the app as the program does (modules, setup hook, window "main") with its files in a
// temporary home, times both round trips, prints the result and returns the exit code. It owns the
// process's toolkit application: call it last.
int bench_invoke(const std::string& web_dist);

}  // namespace norvanta::bench
