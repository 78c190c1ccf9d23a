// Requests per write from the program's window against the development cloud service.
#pragma once

namespace norvanta::bench {

// Run as its own process (`norvanta_bench --writes`): prints one line and returns the exit code.
int writes_bench_child();

}  // namespace norvanta::bench
