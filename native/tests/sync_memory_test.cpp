// A sync under a tight address-space limit (in a child process): without room for what it will
// hold it fails with a clear error before the calendar library runs and writes nothing; with the
// room it asks for, it completes.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/json_text.h"
#include "native/calendar/memory_room.h"
#include "native/calendar_mirror_bridge.h"
#include "test_support/address_space.h"

namespace norvanta::calendar {
namespace {

namespace fs = std::filesystem;

// Many events with long notes: the sync's memory grows with them.
std::string big_payload() {
    Json events = Json::array();
    for (int i = 0; i < 2000; ++i)
        events.push_back(Json{{"id", "t" + std::to_string(i)},
                              {"taskId", std::to_string(i)},
                              {"title", "Task " + std::to_string(i)},
                              {"notes", std::string(2000, 'n')},
                              {"startAt", "2025-03-01T09:00:00Z"},
                              {"endAt", "2025-03-01T10:00:00Z"},
                              {"deepLink", "norvanta://task/" + std::to_string(i)},
                              {"updatedAt", ""}});
    return Json{{"events", events}}.dump();
}

Json sync(const std::string& payload) {
    char* reply = calendar_mirror_macos_sync_snapshot_json(payload.c_str());
    if (reply == nullptr) return Json();
    Json envelope = Json::parse(reply, nullptr, false);
    calendar_mirror_macos_free_string(reply);
    return envelope;
}

bool has_calendar_file(const std::string& folder) {
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".ics") return true;
    return false;
}

void limit_address_space(std::size_t room) {
    rlimit limit{test_support::address_space_bytes() + room, RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(90);
}

// In the child: 0 when every check held, else the number of the first that did not.
int sync_under_limits(const std::string& data_home) {
    const std::string folder = data_home + "/norvanta/calendars";
    fs::create_directories(folder);
    ::chmod(folder.c_str(), 0700);
    std::ofstream(folder + "/permission") << "3\n";
    ::setenv("XDG_DATA_HOME", data_home.c_str(), 1);
    const std::string payload = big_payload();
    const std::size_t need = sync_memory_need(payload.size(), 0);

    // Half the room it needs: a clear failure, and nothing written.
    limit_address_space(need / 2);
    Json refused = sync(payload);
    if (refused != Json{{"ok", false}, {"error", {{"code", "failed"}, {"message", kNoMemoryMessage}}}}) return 1;
    if (has_calendar_file(folder)) return 2;

    // The room it asks for is enough.
    limit_address_space(need + (1u << 20));
    Json done = sync(payload);
    if (!done.is_object() || done.value("ok", false) != true) return 3;
    if (done["payload"]["createdCount"] != 2000) return 4;
    // And so for the next sync, against the file the first one wrote.
    limit_address_space(sync_memory_need(payload.size(), calendar_files_bytes(folder)) + (1u << 20));
    Json again = sync(payload);
    if (!again.is_object() || again.value("ok", false) != true) return 5;
    return 0;
}

TEST(SyncMemory, WithoutRoomASyncFailsClearlyAndWithItItCompletes) {
    char pattern[] = "/tmp/norvanta-sync-memory-XXXXXX";
    const std::string root = mkdtemp(pattern);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(sync_under_limits(root));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    fs::remove_all(root);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace norvanta::calendar
