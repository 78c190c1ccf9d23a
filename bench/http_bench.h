// The http module against the engine's own fetch in the program's window: a large answer read by
// the page and a large body sent, timed, with the program's peak memory.
#pragma once

namespace norvanta::bench {

// Run as its own process (`norvanta_bench --http`): prints its lines and returns the exit code.
int http_bench_child();

}  // namespace norvanta::bench
