// Finding and launching the agent service script.
#pragma once

#include <optional>
#include <string>

#include "core/result.h"

namespace norvanta::agent {

inline constexpr const char* kAgentdScriptName = "norvanta-agentd.mjs";

// The folder of the running executable, when it can be determined.
std::optional<std::string> current_executable_dir();

// The script to run: in the first existing folder of <exe_dir>/resources/cli,
// <parent of exe_dir>/Resources/cli and <exe_dir>/cli when that folder holds it, otherwise the
// development location fixed at build time. Fails with "agentd_script_parent_missing" when
// that location cannot be formed.
Result<std::string> find_agentd_script(const std::optional<std::string>& exe_dir);

// The Node.js executable: NORVANTA_NODE_PATH when set (unchanged), else "node".
std::string agentd_node_executable();

// Starts `executable script` as a detached child in its own session, inheriting the
// environment, working folder and standard streams; the program never waits for it and it
// never becomes a zombie of the program. The error is the system's description.
Status spawn_detached(const std::string& executable, const std::string& script);

// The system's description of an error number, e.g. "No such file or directory (os error 2)".
std::string os_error_text(int error_number);

}  // namespace norvanta::agent
