// The calendar sync call as the module hands it over: any text gives one envelope that
// serialises, and a successful sync is stable (the same input again changes nothing).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "native/calendar/envelope.h"
#include "native/calendar/memory_store.h"
#include "native/calendar/sync.h"

using namespace norvanta::calendar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto store_data = std::make_shared<MemoryCalendarData>();
    auto opener = [store_data] { return std::unique_ptr<EventStore>(std::make_unique<MemoryStore>(store_data)); };
    norvanta::Json first = calendar_sync_envelope(text.c_str(), FullAccess, opener, "UTC");
    char* serialised = calendar_envelope_to_c_string(first);
    if (serialised == nullptr) std::abort();
    std::free(serialised);
    if (!first.value("ok", false)) return 0;
    norvanta::Json second = calendar_sync_envelope(text.c_str(), FullAccess, opener, "UTC");
    const auto& p = second.at("payload");
    if (!second.value("ok", false) || p.at("createdCount") != 0 || p.at("updatedCount") != 0 ||
        p.at("removedCount") != 0)
        std::abort();
    return 0;
}
