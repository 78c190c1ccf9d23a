// The iCalendar store reading a damaged calendar file: any bytes load, list their events and
// take a sync; nothing the file holds leads to undefined behaviour.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "native/calendar/envelope.h"
#include "native/calendar/ics_store.h"
#include "native/calendar/sync.h"

using namespace norvanta::calendar;

namespace {

// A scratch folder for the whole run, removed at exit (kept alive until then on purpose).
const std::string& folder() {
    static const std::string* path = [] {
        // Memory-backed when possible: every sync writes and syncs its file.
        char pattern[] = "/dev/shm/norvanta-ics-fuzz-XXXXXX";
        if (::access("/dev/shm", W_OK) != 0) std::strcpy(pattern, "/tmp/norvanta-ics-fuzz-XXXXXX");
        const char* made = ::mkdtemp(pattern);
        if (made == nullptr) std::abort();
        auto* folder = new std::string(made);
        std::atexit([] { std::filesystem::remove_all(*path); });
        return folder;
    }();
    return *path;
}

constexpr const char* kSnapshot = R"({"events":[{"title":"a","notes":"n","deepLink":"norvanta://task/1",)"
                                  R"("startAt":"2025-03-01T09:00:00Z","endAt":"2025-03-01T10:00:00Z"}]})";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& dir = folder();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    std::ofstream(dir + "/a.ics", std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    {
        IcsStore store(dir);
        for (const auto& calendar : store.calendars()) (void)store.events(calendar);
    }
    auto opener = [&dir] { return std::unique_ptr<EventStore>(std::make_unique<IcsStore>(dir)); };
    norvanta::Json result = calendar_sync_envelope(kSnapshot, FullAccess, opener, "UTC");
    char* text = calendar_envelope_to_c_string(result);
    if (text == nullptr) std::abort();
    std::free(text);
    return 0;
}
