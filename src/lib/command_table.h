// The 54 application command names and how each runs.
#pragma once

#include <span>
#include <string_view>

#include "core/command.h"

namespace norvanta {

struct CommandSpec {
    std::string_view name;
    CommandMode mode;
};

// Every command, in the dispatcher's table order.
std::span<const CommandSpec> command_table();

// The command with exactly this name (bytes compared, case matters); nullptr for any other
// name. Names are grouped by length, so a name of a length no command has costs one test.
const CommandSpec* find_command(std::string_view name);

}  // namespace norvanta
