// Input delay while typing into a 10,000-line Today text view, with and without the journal.
#pragma once

namespace norvanta::bench {

// Run as its own process (`norvanta_bench --typing`): prints its lines and returns the exit code.
int typing_bench_child();

}  // namespace norvanta::bench
