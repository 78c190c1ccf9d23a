/*
 * Builds the status of the local agent from two sources. A view made from the files of the agent
 * home is prepared first and returned as it stands when the health probe fails. Otherwise the
 * service's JSON reply is taken, gaps in its device section are filled from config.json, and the
 * result is decoded into the status type. Missing or mistyped members of the home files are left
 * empty or take a default, whereas a failed status call or an undecodable reply comes back as an
 * error.
 */
#include "agent/status_builder.h"

#include <algorithm>
#include <map>
#include <vector>

#include "agent/client.h"
#include "agent/fs_util.h"
#include "agent/mcp_scan.h"
#include "agent/skill_scan.h"
#include "agent/text_util.h"

namespace norvanta::agent {
namespace {

// The platform word of this build.
constexpr const char* kPlatform = "linux";

// Keys are the pack names as they appear in config.json, values the labels recommended for them.
// Labels such as Summarize occur in more than one pack, so whoever merges packs has to drop
// duplicates.
const std::map<std::string, std::vector<std::string>>& pack_skills() {
    static const std::map<std::string, std::vector<std::string>> table = {
        {"office_bridge", {"Word / DOCX", "Excel / XLSX", "Nano Pdf"}},
        {"learning_capture", {"Obsidian", "Summarize", "Openai Whisper"}},
        {"research_assistant", {"Summarize", "Multi Search Engine", "Openai Whisper"}},
        {"advanced_automation", {"Agent Browser", "API Gateway", "mcporter", "Skill Vetter", "Find Skills"}},
    };
    return table;
}

// The pointer goes into `object`, so it is valid only while that object lives unchanged.
const Json* object_member(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it != object.end() && it->is_object() ? &*it : nullptr;
}

std::optional<std::string> string_member(const Json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// An unreadable file and one whose top value is not an object both become an empty object, so
// callers can look up members without further checks.
Json read_object_file(const std::string& path) {
    auto value = read_json_file(path);
    return value && value->is_object() ? *value : Json::object();
}

// Whether Python counts as installed depends on the file system and not on the record alone: the
// recorded executable must still exist. With a record naming a deleted file, `installed` is false,
// `executable` stays empty and the last-error members are filled instead of `installed_at`.
LocalManagedPythonStatus read_managed_python() {
    const std::string dir = managed_python_dir();
    const Json record = read_object_file(join_path(dir, "runtime.json"));
    LocalManagedPythonStatus python;
    if (auto executable = string_member(record, "executable"); executable && path_exists(*executable))
        python.executable = executable;
    python.installed = python.executable.has_value();
    python.source = string_member(record, "source").value_or("python-build-standalone");
    if (const std::string current = join_path(dir, "current"); path_exists(current)) python.path = lossy_utf8(current);
    python.release_tag = string_member(record, "release_tag");
    python.asset_name = string_member(record, "asset_name");
    python.target_triple = string_member(record, "target_triple");
    python.version_prefix = string_member(record, "version_prefix");
    python.proxy_url = string_member(record, "proxy_url");
    python.proxy_source = string_member(record, "proxy_source");
    if (python.installed) {
        python.installed_at = string_member(record, "installed_at");
    } else {
        python.last_error = string_member(record, "last_error");
        python.last_error_code = string_member(record, "last_error_code");
        python.last_error_hint = string_member(record, "last_error_hint");
        python.last_error_details = string_member(record, "last_error_details");
        python.last_error_at = string_member(record, "last_error_at");
    }
    // `[]` on a const JSON object requires the key to exist, hence the `contains` test first.
    if (record.contains("proxy_configured") && record["proxy_configured"].is_boolean())
        python.proxy_configured = record["proxy_configured"].get<bool>();
    python.installing = false;
    return python;
}

// The value is trimmed before comparing, so " student " counts as student; an unknown, blank or
// non-string profile becomes white_collar.
std::string capability_profile(const Json& capabilities) {
    const std::string profile = trim_white_space(string_member(capabilities, "profile").value_or("white_collar"));
    if (profile == "custom" || profile == "student") return profile;
    return "white_collar";
}

// Names are trimmed and kept in first-seen order, so ["a", " a ", 3, ""] gives just a. Names
// outside the pack table stay in the list.
std::vector<std::string> enabled_packs(const Json& capabilities, const std::string& profile) {
    std::vector<std::string> packs;
    if (capabilities.is_object()) {
        auto it = capabilities.find("enabledPacks");
        if (it != capabilities.end() && it->is_array()) {
            for (const auto& element : *it) {
                if (!element.is_string()) continue;
                std::string pack = trim_white_space(element.get<std::string>());
                if (pack.empty() || std::find(packs.begin(), packs.end(), pack) != packs.end()) continue;
                packs.push_back(std::move(pack));
            }
        }
    }
    // An empty list is treated like a missing one: a config with no usable pack gets the defaults
    // of its profile, and custom shares those of white_collar.
    if (!packs.empty()) return packs;
    if (profile == "student") return {"learning_capture", "research_assistant"};
    return {"office_bridge", "research_assistant"};
}

// For example, learning_capture and research_assistant together give Obsidian, Summarize, Openai
// Whisper, Multi Search Engine; a repeated label keeps its first place. A pack outside the table
// adds nothing.
std::vector<std::string> recommended_skills(const std::vector<std::string>& packs) {
    std::vector<std::string> labels;
    for (const auto& pack : packs) {
        auto it = pack_skills().find(pack);
        if (it == pack_skills().end()) continue;
        for (const auto& label : it->second)
            if (std::find(labels.begin(), labels.end(), label) == labels.end()) labels.push_back(label);
    }
    return labels;
}

// Tests for the keys, not their values: a null or empty fingerprint counts as reported and causes
// no restart. A reply without a device object gives false as well.
bool lacks_fingerprint_keys(const Json& reply) {
    const Json* device = object_member(reply, "device");
    return device != nullptr && (!device->contains("fingerprint") || !device->contains("fingerprintVersion"));
}

}  // namespace

AgentdOps AgentdOps::real() {
    AgentdOps ops;
    ops.read_meta = [] { return read_runtime_meta(); };
    ops.healthy = [](std::uint16_t port) { return is_agentd_healthy(port); };
    ops.rpc = [](const std::string& method, const Json& params, std::uint64_t timeout) {
        return agentd_rpc(method, params, timeout);
    };
    ops.stop = [](std::uint16_t port) { return stop_agentd(port); };
    ops.ensure = [] { return ensure_agentd_running(); };
    return ops;
}

LocalDeviceConfig read_local_device(const Json& config) {
    LocalDeviceConfig local;
    const Json* device = object_member(config, "device");
    const Json empty = Json::object();
    const Json& section = device ? *device : empty;
    local.device.serverUrl = string_member(section, "serverUrl").value_or("");
    local.device.deviceId = string_member(section, "deviceId").value_or("");
    // The token only feeds the `configured` test below and is not copied into the result, so it
    // does not reach the status.
    const std::string token = string_member(section, "deviceToken").value_or("");
    local.device.fingerprint = string_member(section, "fingerprint").value_or("");
    local.device.fingerprintVersion = string_member(section, "fingerprintVersion").value_or("");
    local.device.name = string_member(section, "name").value_or("");
    local.device.autoConnect = true;
    // Anything but a real boolean, such as the string "false", leaves the default of true.
    if (section.contains("autoConnect") && section["autoConnect"].is_boolean())
        local.device.autoConnect = section["autoConnect"].get<bool>();
    local.configured = !local.device.serverUrl.empty() && !local.device.deviceId.empty() && !token.empty();
    local.device.configured = local.configured;
    return local;
}

LocalAgentStatus build_local_view(std::uint16_t daemon_port) {
    const std::string home = agent_state_dir();
    const Json config = read_object_file(agent_config_path());
    LocalAgentStatus status;
    status.platform = kPlatform;
    status.state_dir = lossy_utf8(home);
    status.skills_dir = lossy_utf8(join_path(home, "skills"));
    status.mcp_config_path = lossy_utf8(join_path(home, "mcp.json"));

    const LocalDeviceConfig device = read_local_device(config);
    status.managed_python = read_managed_python();

    const Json* capabilities_section = object_member(config, "capabilities");
    const Json capabilities = capabilities_section ? *capabilities_section : Json::object();
    status.capability_profile = capability_profile(capabilities);
    status.enabled_capability_packs = enabled_packs(capabilities, status.capability_profile);
    status.recommended_skills = recommended_skills(status.enabled_capability_packs);

    status.skill_count = scan_local_skills().size();
    status.mcp_server_count = read_local_mcp_servers().size();
    status.daemon_port = daemon_port;
    // No service is asked for this view, so the live members are set to their idle values.
    status.daemon_running = false;
    status.ws_connected = false;
    status.approval_count = 0;
    status.device_configured = device.configured;
    status.device = device.device;
    return status;
}

// A false already present counts as a value and stays.
void json_object_set_bool(Json& object, const std::string& key, bool value) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) object[key] = value;
}

void json_object_set_string(Json& object, const std::string& key, const std::string& value) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null() || (it->is_string() && is_blank(it->get<std::string>())))
        object[key] = value;
}

Result<LocalAgentStatus> build_local_agent_status() { return build_local_agent_status(AgentdOps::real()); }

Result<LocalAgentStatus> build_local_agent_status(const AgentdOps& ops) {
    const LocalDeviceConfig local = read_local_device(read_object_file(agent_config_path()));
    LocalAgentStatus view = build_local_view(ops.read_meta().port);

    const RuntimeMeta meta = ops.read_meta();
    // A service that is down is a normal outcome, so the view is returned as a success and not as
    // an error.
    if (!ops.healthy(meta.port)) return view;

    auto reply = ops.rpc("get_status", Json::object(), kShortReadTimeoutSecs);
    if (!reply) return reply.failure();
    Json status = std::move(reply).value();

    if (lacks_fingerprint_keys(status)) {
        // An older service that does not report the fingerprint: restart it once. Overlapping
        // status calls restart it one at a time, like every start.
        with_agentd_start_lock([&] {
            // The port is read again inside the lock, because another caller may have restarted
            // the service while this one waited. A failed stop, start or second call leaves the
            // first reply in `status`, and the result is then built from that.
            if (!ops.stop(ops.read_meta().port)) return;
            if (!ops.ensure()) return;
            auto again = ops.rpc("get_status", Json::object(), kShortReadTimeoutSecs);
            if (again) status = std::move(again).value();
        });
    }

    if (status.is_object()) {
        auto device = status.find("device");
        if (device != status.end() && device->is_object()) {
            // Values the service reports win; config.json only fills the gaps, so a `configured`
            // of false in the reply is kept even when the local config is complete.
            json_object_set_bool(*device, "configured", local.configured);
            json_object_set_string(*device, "serverUrl", local.device.serverUrl);
            json_object_set_string(*device, "deviceId", local.device.deviceId);
            json_object_set_string(*device, "fingerprint", local.device.fingerprint);
            json_object_set_string(*device, "fingerprintVersion", local.device.fingerprintVersion);
            json_object_set_string(*device, "name", local.device.name);
            json_object_set_bool(*device, "autoConnect", local.device.autoConnect);
        }
    }
    auto decoded = decode::decode_value<LocalAgentStatus>(status);
    if (!decoded) return fail("agentd_status_decode_failed:" + decoded.error());
    return decoded;
}

}  // namespace norvanta::agent
