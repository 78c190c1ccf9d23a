// The calendar module's three commands. Each hands its work to one function of the
// native calendar bridge and turns the returned envelope into its result or `Error`.
// They block: run them on worker threads, never on the GUI thread.
#pragma once

#include <functional>

#include "core/command.h"
#include "framework/module.h"

namespace norvanta::calendar_mirror {

// The native calendar functions (tests substitute their own).
struct CalendarBridge {
    std::function<char*()> get_permission_status;
    std::function<char*()> request_permission;
    std::function<char*(const char*)> sync_snapshot;
    std::function<void(char*)> free_string;
};

CalendarBridge native_calendar_bridge();

Reply get_permission_status(const CalendarBridge& bridge);
Reply request_permission(const CalendarBridge& bridge);
// `args` is the call's argument object; `payload` is a `SyncSnapshotRequest`.
Reply sync_snapshot(const CalendarBridge& bridge, const Json& args);

// Runs the named command; false when the module has no such command.
bool is_calendar_mirror_command(const std::string& name);
Reply run_calendar_mirror_command(const CalendarBridge& bridge, const framework::ModuleCall& call);

}  // namespace norvanta::calendar_mirror
