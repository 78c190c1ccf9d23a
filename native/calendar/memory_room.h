// Room for the memory a sync takes. The calendar library does not survive an allocation that
// fails inside it (it carries on with the null pointer), so a sync first makes sure the process
// may still take what the sync will need, and otherwise fails with a clear error before the
// library runs.
#pragma once

#include <cstddef>
#include <string>

namespace norvanta::calendar {

inline constexpr const char* kNoMemoryMessage = "Not enough memory to sync the calendar";

// The most a sync may hold at once for a payload of `payload_bytes` against calendar files of
// `calendar_bytes` in all: the payload decoded, the files as the library holds them, and the
// files written out again, with a margin.
std::size_t sync_memory_need(std::size_t payload_bytes, std::size_t calendar_bytes);

// The bytes of the folder's calendar files, together.
std::size_t calendar_files_bytes(const std::string& folder);

// Whether the process may still take `bytes` more (its address-space limit, the system's commit
// limit): they are mapped, untouched, and given back.
bool memory_available(std::size_t bytes);

}  // namespace norvanta::calendar
