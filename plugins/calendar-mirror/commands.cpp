#include "plugins/calendar-mirror/commands.h"

#include "native/calendar/ics_store.h"
#include "native/calendar_mirror_bridge.h"
#include "native/text/printable.h"
#include "plugins/calendar-mirror/native_response.h"

namespace norvanta::calendar_mirror {
namespace {

Reply permission_result_to_response(const Result<CalendarPermissionStatusResponse>& status) {
    if (!status) return plugins::reject_with_error(status.failure());
    return Reply::resolve_record(*status);
}

}  // namespace

CalendarBridge native_calendar_bridge() {
    return CalendarBridge{calendar_mirror_macos_get_permission_status_json,
                          calendar_mirror_macos_request_permission_json, calendar_mirror_macos_sync_snapshot_json,
                          calendar_mirror_macos_free_string};
}

Reply get_permission_status(const CalendarBridge& bridge) {
    return permission_result_to_response(
        parse_native_response<CalendarPermissionStatusResponse>(bridge.get_permission_status(), bridge.free_string));
}

Reply request_permission(const CalendarBridge& bridge) {
    return permission_result_to_response(
        parse_native_response<CalendarPermissionStatusResponse>(bridge.request_permission(), bridge.free_string));
}

Reply sync_snapshot(const CalendarBridge& bridge, const Json& args) {
    auto request = read_command_argument<SyncSnapshotRequest>(CommandCall{"sync_snapshot", args, false}, "payload");
    if (!request) return Reply::reject(request.error());
    // A title with nothing to show (blanks only, controls, zero-width and direction marks...) is
    // written as "Untitled task", as every other invisible title: one event's title never costs
    // the snapshot.
    for (CalendarMirrorEvent& event : request.value().events)
        if (!text::has_visible_character(event.title)) event.title = calendar::kUntitledSummary;
    std::string text;
    try {
        text = decode::encode_value(request.value()).dump();
    } catch (const std::exception& e) {
        return plugins::reject_with_error(plugins::plugin_error_from_owned_message(
            "invalid_request", std::string("Failed to serialize sync payload: ") + e.what()));
    }
    if (text.find('\0') != std::string::npos)
        return plugins::reject_with_error(
            plugins::plugin_error("invalid_request", "Calendar sync payload contained an unexpected null byte"));
    char* reply = bridge.sync_snapshot(text.c_str());
    auto synced = parse_native_response<CalendarSyncResult>(reply, bridge.free_string);
    if (!synced) return plugins::reject_with_error(synced.failure());
    return Reply::resolve_record(*synced);
}

namespace {

using CalendarCommand = Reply (*)(const CalendarBridge&, const Json& args);

// The module's commands by name.
constexpr std::pair<std::string_view, CalendarCommand> kCommands[] = {
    {"get_permission_status", [](const CalendarBridge& bridge, const Json&) { return get_permission_status(bridge); }},
    {"request_permission", [](const CalendarBridge& bridge, const Json&) { return request_permission(bridge); }},
    {"sync_snapshot", sync_snapshot},
};

}  // namespace

bool is_calendar_mirror_command(const std::string& name) {
    return framework::module_command(kCommands, name) != nullptr;
}

Reply run_calendar_mirror_command(const CalendarBridge& bridge, const framework::ModuleCall& call) {
    CalendarCommand body = framework::module_command(kCommands, call.command);
    if (!body) return plugins::reject_with_error(plugins::plugin_error("unknown_command", call.command));
    return body(bridge, call.args);
}

}  // namespace norvanta::calendar_mirror
