// In-app hotkeys: a registry of accelerators in the application state that the page
// registers, lists, removes and dispatches; a dispatch that matches tells every
// listener through the event "norvanta://local-hotkey".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/command.h"
#include "core/result.h"
#include "state/app_state.h"
#include "state/local_hotkey.h"

namespace norvanta {

inline constexpr const char* kLocalHotkeyEvent = "norvanta://local-hotkey";

// Parts split at "+", trimmed of Unicode white space, empty parts dropped, joined by "+".
std::string normalize_accelerator(std::string_view accelerator);

// "local-" + SipHash-1-3 (zero keys) of "<accelerator>:<millis>" followed by 0xFF, in
// 16 lower-case hex digits.
std::string local_hotkey_id(std::string_view normalized_accelerator, std::uint64_t millis);

// Whole milliseconds since 1970 by the wall clock; 0 before 1970.
std::uint64_t wall_clock_millis();

Result<LocalHotkey> register_local_hotkey(AppState& state, std::string_view accelerator,
                                          std::optional<std::string> description, std::optional<std::string> action);
Result<std::vector<LocalHotkey>> list_local_hotkeys(AppState& state);
// {"hotkey_id", "ok", "removed"}
Result<Json> unregister_local_hotkey(AppState& state, const std::string& hotkey_id);
// The matching records, oldest first; emits the event through `host` when any match.
Result<std::vector<LocalHotkey>> dispatch_local_hotkey(AppHost& host, std::string_view accelerator);

}  // namespace norvanta
