// The process's address space as the system counts it against RLIMIT_AS: tests that make the
// system refuse a thread set the limit just above it in a child process.
#pragma once

#include <cstddef>
#include <fstream>
#include <string>

namespace norvanta::test_support {

inline std::size_t address_space_bytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    std::size_t kib = 0;
    while (status >> key)
        if (key == "VmSize:" && status >> kib) break;
    return kib * 1024;
}

}  // namespace norvanta::test_support
