/*
 * Estimates the memory a sync needs from its input sizes, then probes whether the process can
 * still map that much. Sums saturate instead of wrapping, so a huge input yields a huge need that
 * the probe refuses, not a small one that passes.
 */
#include "native/calendar/memory_room.h"

#include <sys/mman.h>

#include <filesystem>
#include <limits>

namespace norvanta::calendar {

namespace {

constexpr std::size_t kBase = 16u << 20;  // the library's own tables, thread buffers, the envelope
constexpr std::size_t kPerByte = 12;      // decoded texts, library objects and the text written out

std::size_t saturated_add(std::size_t a, std::size_t b) {
    return a > std::numeric_limits<std::size_t>::max() - b ? std::numeric_limits<std::size_t>::max() : a + b;
}

}  // namespace

// With 1 MiB of payload and 3 MiB of calendars this gives 4 * 12 + 16 = 64 MiB. The division tests
// for overflow before multiplying.
std::size_t sync_memory_need(std::size_t payload_bytes, std::size_t calendar_bytes) {
    const std::size_t input = saturated_add(payload_bytes, calendar_bytes);
    const std::size_t scaled = input > std::numeric_limits<std::size_t>::max() / kPerByte
                                   ? std::numeric_limits<std::size_t>::max()
                                   : input * kPerByte;
    return saturated_add(kBase, scaled);
}

std::size_t calendar_files_bytes(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    std::size_t total = 0;
    // A folder that can't be opened yields no entries, so the total stays 0.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().extension() != ".ics" || !entry.is_regular_file(error)) continue;
        const auto size = entry.file_size(error);
        if (!error) total = saturated_add(total, std::size_t(size));
    }
    return total;
}

bool memory_available(std::size_t bytes) {
    // A length of 0 makes mmap fail.
    void* room = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (room == MAP_FAILED) return false;
    ::munmap(room, bytes);
    return true;
}

}  // namespace norvanta::calendar
