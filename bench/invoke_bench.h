// The page-to-native round trip of `greet` in the real app window, against a bare web-channel
// echo object in a plain web view of the same engine, in the same process.
#pragma once

#include <string>

namespace norvanta::bench {

// Builds the app as the program does (modules, setup hook, window "main") with its files in a
// temporary home, times both round trips, prints the result and returns the exit code. It owns the
// process's toolkit application: call it last.
int bench_invoke(const std::string& web_dist);

// Launch children, timed by the parent from process start to a line they print on stdout.
// The app as the program builds it: "started" once the first page's interface has started.
int launch_app_child();
// A plain web view of the same export on the app's scheme (raw files, no bridge): "loaded" when
// the view reports the load finished, then "started" once the interface has started.
int bare_view_child(const std::string& web_dist);

}  // namespace norvanta::bench
