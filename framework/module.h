// A native module: a named group of commands the page calls as
// "plugin:<module>|<command>" (when the permission table grants them), with a setup hook
// that runs once while the application is built.
#pragma once

#include <functional>
#include <string>

#include "core/command.h"

namespace norvanta::framework {

struct ModuleCall {
    std::string command;  // the part after "|"
    Json args = Json::object();
};

// Answers a module call exactly once, from any thread.
using ModuleResponder = std::function<void(Reply)>;

struct Module {
    std::string name;
    std::function<void()> setup;  // may be empty
    // Returns false when the module has no such command (the call is then rejected as not found).
    std::function<bool(const ModuleCall&, ModuleResponder)> invoke;
    std::string page_script;  // injected into every page after the core script; may be empty
};

}  // namespace norvanta::framework
