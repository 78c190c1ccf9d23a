// The installed skills, read from the agent home alone (when the agent service is down):
// every folder under `skills` that holds a SKILL.md, with its settings entry from
// config.json (`skills.entries.<folder>`) and a runtime summary worked out from its files.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "agent/records/capability.h"

namespace norvanta::agent {

// All installed skills, sorted by name. Never fails.
std::vector<LocalCapabilitySummary> scan_local_skills();

// One skill folder with the settings entries (the `entries` object, when there is one);
// none when the path has no final name.
std::optional<LocalCapabilitySummary> skill_runtime_record(const std::string& folder, const Json* entries);

// "scripts/<file>" when `file_name` in `scripts_dir` is a Python script.
std::optional<std::string> skill_script_relative_path(const std::string& scripts_dir, const std::string& file_name);

}  // namespace norvanta::agent
