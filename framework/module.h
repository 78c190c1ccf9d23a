// A native module: a named group of commands the page calls as
// "plugin:<module>|<command>" (when the permission table grants them), with a setup hook
// that runs once while the application is built.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/command.h"

namespace norvanta::framework {

class App;

// What a script run in a calling document gave back: the bytes of an ArrayBuffer, otherwise the
// value as text ("true" or "false" for a boolean; empty for null or undefined, for a script that
// failed and for a document that is gone).
struct ScriptResult {
    std::optional<std::string> bytes;
    std::string text;
};

struct ModuleCall {
    std::string command;  // the part after "|"
    Json args = Json::object();
    // GUI thread: true while the document that made the call is still its page's current one
    // (empty for calls made by no page).
    std::function<bool()> caller_current;
    // GUI thread: whether the opener command may open an address now for the person's actions in
    // the calling window (see user_actions.h); empty for calls made by no window.
    std::function<bool()> opener_may_open;
    // GUI thread: runs a script in the calling document (the world of its own scripts) and hands
    // `done` what it gave back, on the GUI thread, unless the document is gone by then (`done`
    // may then never run); empty for calls made by no page. Bytes come back as they are, never
    // as text, so that a module takes a large value from the page this way.
    std::function<void(const std::string& script, std::function<void(ScriptResult)> done)> run_in_caller;
    // GUI thread: saves a Blob of the calling document (an object URL it made) to a new file of a
    // private folder, read by the engine itself, and hands `done` the file's path or why it could
    // not; empty for calls made by no page. The module removes the file.
    std::function<void(const std::string& url, std::function<void(Result<std::string>)> done)> save_from_caller;
};

// Answers a module call exactly once, from any thread.
using ModuleResponder = std::function<void(Reply)>;

struct Module {
    std::string name;
    std::function<void()> setup;  // may be empty
    // Returns false when the module has no such command (the call is then rejected as not found).
    std::function<bool(const ModuleCall&, ModuleResponder)> invoke;
    std::string page_script;  // injected into every page after the core script; may be empty
    // Framework modules only: runs while the application is built, after every module's
    // setup and before any window exists. Returning false ends the launch at once with
    // exit status 0 (the single-instance guard, when another instance runs). May be empty.
    std::function<bool(App&)> start;
};

// A module's commands as a table of names and bodies (function pointers): the body of the
// command named exactly `name`, or null when the table has none.
template <class Body, std::size_t N>
Body module_command(const std::pair<std::string_view, Body> (&table)[N], std::string_view name) {
    for (const auto& [command, body] : table)
        if (command == name) return body;
    return nullptr;
}

}  // namespace norvanta::framework
