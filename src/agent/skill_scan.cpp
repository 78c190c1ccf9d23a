#include "agent/skill_scan.h"

#include <array>
#include <string_view>

#include "agent/fs_util.h"
#include "agent/home.h"
#include "agent/text_util.h"

namespace norvanta::agent {
namespace {

constexpr std::array<std::string_view, 8> kCodeFolders = {"bin", "dist",   "node_modules", "scripts",
                                                          "src", "target", "venv",         ".venv"};
constexpr std::array<std::string_view, 17> kCodeMarkers = {
    "cargo.toml", "go.mod",       "main.py",    "main.js",        "main.mjs",         "main.cjs",
    "main.ts",    "package.json", "pom.xml",    "pyproject.toml", "requirements.txt", "runner.py",
    "runner.js",  "runner.mjs",   "runner.cjs", "runner.ts",      "setup.py"};
constexpr std::array<std::string_view, 16> kCodeExtensions = {"bat", "cjs", "cmd", "dll", "dylib", "exe", "jar", "js",
                                                              "mjs", "mts", "ps1", "py",  "sh",    "so",  "ts",  "tsx"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& table, const std::string& value) {
    for (auto item : table)
        if (item == value) return true;
    return false;
}

std::optional<std::string> string_member(const Json* object, const char* key) {
    if (object == nullptr) return std::nullopt;
    auto it = object->find(key);
    if (it == object->end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// The runner's "command" when the runner is an object holding a string there.
std::optional<std::string> runner_command(const Json* entry) {
    if (entry == nullptr) return std::nullopt;
    auto runner = entry->find("runner");
    if (runner == entry->end() || !runner->is_object()) return std::nullopt;
    return string_member(&*runner, "command");
}

// The single Python script in the skill's `scripts` folder.
std::optional<std::string> single_python_script(const std::string& folder) {
    const std::string scripts = join_path(folder, "scripts");
    auto names = list_folder(scripts);
    if (!names) return std::nullopt;
    std::optional<std::string> found;
    int count = 0;
    for (const auto& name : *names) {
        if (auto script = skill_script_relative_path(scripts, name)) {
            found = script;
            ++count;
        }
    }
    return count == 1 ? found : std::nullopt;
}

// True when the skill folder holds nothing that looks like code (instructions only).
bool holds_instructions_only(const std::string& folder) {
    if (!path_exists(join_path(folder, "SKILL.md"))) return false;
    auto names = list_folder(folder);
    if (!names) return false;
    for (const auto& name : *names) {
        const std::string lower = ascii_lower(lossy_utf8(name));
        if (lower == "skill.md") continue;
        if (is_directory(join_path(folder, name))) {
            if (contains(kCodeFolders, lower)) return false;
            continue;
        }
        if (contains(kCodeMarkers, lower)) return false;
        if (auto extension = file_extension(lower); extension && contains(kCodeExtensions, *extension)) return false;
    }
    return true;
}

std::string venv_folder_of(const std::string& name) {
    return lossy_utf8(join_path(join_path(agent_state_dir(), "venvs"), name));
}

std::optional<LocalSkillRuntimeSummary> configured_runtime(const Json* entry, const std::string& name) {
    if (entry == nullptr) return std::nullopt;
    auto it = entry->find("runtime");
    if (it == entry->end()) return std::nullopt;
    auto decoded = decode::decode_value<LocalSkillRuntimeSummary>(*it);
    if (!decoded) return std::nullopt;
    LocalSkillRuntimeSummary runtime = std::move(decoded).value();
    if (!runtime.installedAt) runtime.installedAt = string_member(entry, "installed_at");
    if (runtime.kind == std::optional<std::string>("python") && runtime.requiresSetup) {
        if (path_exists(skill_venv_python_path(name))) {
            runtime.readiness = "ready";
            if (!runtime.environment) runtime.environment = "venv";
            if (!runtime.venvPath) runtime.venvPath = venv_folder_of(name);
        } else {
            runtime.readiness = "needs_setup";
        }
    }
    return runtime;
}

std::optional<LocalSkillRuntimeSummary> skill_runtime(const std::string& folder, const std::string& name,
                                                      const Json* entry) {
    if (auto runtime = configured_runtime(entry, name)) return runtime;
    const auto installed_at = string_member(entry, "installed_at");
    const auto command = runner_command(entry);

    if (auto script = single_python_script(folder)) {
        const bool requirements = path_exists(join_path(join_path(folder, "scripts"), "requirements.txt"));
        const bool prepared = path_exists(skill_venv_python_path(name));
        LocalSkillRuntimeSummary runtime;
        runtime.kind = "python";
        if (requirements) runtime.readiness = prepared ? "ready" : "needs_setup";
        else runtime.readiness = command ? "ready" : "installed";
        runtime.hasRunner = true;
        runtime.requiresSetup = requirements;
        if (prepared) runtime.environment = "venv";
        else if (command) runtime.environment = "system";
        runtime.executable = command;
        runtime.script = script;
        if (requirements) runtime.requirements = "scripts/requirements.txt";
        if (prepared) runtime.venvPath = venv_folder_of(name);
        runtime.installedAt = installed_at;
        return runtime;
    }
    if (command) {
        LocalSkillRuntimeSummary runtime;
        runtime.kind = "command";
        runtime.readiness = "ready";
        runtime.hasRunner = true;
        runtime.environment = "custom";
        runtime.executable = command;
        runtime.installedAt = installed_at;
        return runtime;
    }
    if (holds_instructions_only(folder)) {
        LocalSkillRuntimeSummary runtime;
        runtime.kind = "knowledge";
        runtime.readiness = "ready";
        runtime.environment = "instructions";
        runtime.installedAt = installed_at;
        return runtime;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> skill_script_relative_path(const std::string& scripts_dir, const std::string& file_name) {
    if (!is_regular_file(join_path(scripts_dir, file_name))) return std::nullopt;
    if (!is_valid_utf8(file_name)) return std::nullopt;
    auto extension = file_extension(file_name);
    if (!extension || ascii_lower(*extension) != "py") return std::nullopt;
    return "scripts/" + file_name;
}

std::optional<LocalCapabilitySummary> skill_runtime_record(const std::string& folder, const Json* entries) {
    auto last = final_component(folder);
    if (!last) return std::nullopt;
    LocalCapabilitySummary record;
    record.name = lossy_utf8(*last);
    const Json* entry = nullptr;
    if (entries != nullptr) {
        auto it = entries->find(record.name);
        if (it != entries->end() && it->is_object()) entry = &*it;
    }
    record.label = string_member(entry, "label").value_or(record.name);
    record.description = string_member(entry, "description");
    record.enabled = true;
    if (entry != nullptr) {
        auto enabled = entry->find("enabled");
        if (enabled != entry->end() && enabled->is_boolean()) record.enabled = enabled->get<bool>();
    }
    record.source = string_member(entry, "source").value_or("managed");
    record.slug = string_member(entry, "slug");
    record.owner = string_member(entry, "owner");
    record.version = string_member(entry, "version");
    record.moderation = string_member(entry, "moderation");
    record.installed_at = string_member(entry, "installed_at");
    if (entry != nullptr) {
        auto runner = entry->find("runner");
        if (runner != entry->end() && !runner->is_null()) record.runner = *runner;
    }
    record.runtime = skill_runtime(folder, record.name, entry);
    return record;
}

std::vector<LocalCapabilitySummary> scan_local_skills() {
    const std::string skills_dir = join_path(agent_state_dir(), "skills");
    const auto config = read_json_file(agent_config_path());
    const Json* entries = nullptr;
    if (config && config->is_object()) {
        auto skills = config->find("skills");
        if (skills != config->end() && skills->is_object()) {
            auto found = skills->find("entries");
            if (found != skills->end() && found->is_object()) entries = &*found;
        }
    }
    std::vector<LocalCapabilitySummary> list;
    auto names = list_folder(skills_dir);
    if (!names) return list;
    for (const auto& name : *names) {
        const std::string folder = join_path(skills_dir, name);
        if (!is_directory(folder) || !path_exists(join_path(folder, "SKILL.md"))) continue;
        if (auto record = skill_runtime_record(folder, entries)) list.push_back(std::move(*record));
    }
    sort_capabilities_by_name(list);
    return list;
}

}  // namespace norvanta::agent
