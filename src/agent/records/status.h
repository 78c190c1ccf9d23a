// The runtime status as the page sees it: the whole status, the paired-device view and the
// managed Python runtime.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/decode.h"

namespace norvanta::agent {

struct LocalAgentDevice {
    bool configured = false;
    std::string serverUrl;
    std::string deviceId;
    std::string fingerprint;
    std::string fingerprintVersion;
    std::string name;
    bool autoConnect = true;
};

struct LocalManagedPythonStatus {
    std::string source;
    bool installed = false;
    std::optional<std::string> path;
    std::optional<std::string> executable;
    std::optional<std::string> release_tag;
    std::optional<std::string> asset_name;
    std::optional<std::string> target_triple;
    std::optional<std::string> version_prefix;
    std::optional<std::string> installed_at;
    bool installing = false;
    bool proxy_configured = false;
    std::optional<std::string> proxy_url;
    std::optional<std::string> proxy_source;
    std::optional<std::string> last_error;
    std::optional<std::string> last_error_code;
    std::optional<std::string> last_error_hint;
    std::optional<std::string> last_error_details;
    std::optional<std::string> last_error_at;
};

struct LocalAgentStatus {
    std::string platform;
    std::string state_dir;
    std::string skills_dir;
    std::string mcp_config_path;
    std::uint64_t skill_count = 0;
    std::uint64_t mcp_server_count = 0;
    std::optional<std::uint16_t> daemon_port;
    bool daemon_running = false;
    bool ws_connected = false;
    std::uint64_t approval_count = 0;
    std::string capability_profile;
    std::vector<std::string> enabled_capability_packs;
    std::vector<std::string> recommended_skills;
    bool device_configured = false;
    std::optional<LocalAgentDevice> device;
    std::optional<LocalManagedPythonStatus> managed_python;
};

}  // namespace norvanta::agent

template <>
struct norvanta::decode::RecordTraits<norvanta::agent::LocalAgentDevice> {
    using R = norvanta::agent::LocalAgentDevice;
    static constexpr std::string_view name = "LocalAgentDevice";
    static constexpr auto fields = std::make_tuple(
        field("configured", &R::configured), field("serverUrl", &R::serverUrl), field("deviceId", &R::deviceId),
        field("fingerprint", &R::fingerprint), field("fingerprintVersion", &R::fingerprintVersion),
        field("name", &R::name), field("autoConnect", &R::autoConnect));
};

template <>
struct norvanta::decode::RecordTraits<norvanta::agent::LocalManagedPythonStatus> {
    using R = norvanta::agent::LocalManagedPythonStatus;
    static constexpr std::string_view name = "LocalManagedPythonStatus";
    static constexpr auto fields = std::make_tuple(
        field("source", &R::source), field("installed", &R::installed), field("path", &R::path),
        field("executable", &R::executable), field("release_tag", &R::release_tag), field("asset_name", &R::asset_name),
        field("target_triple", &R::target_triple), field("version_prefix", &R::version_prefix),
        field("installed_at", &R::installed_at), field("installing", &R::installing),
        field("proxy_configured", &R::proxy_configured), field("proxy_url", &R::proxy_url),
        field("proxy_source", &R::proxy_source), field("last_error", &R::last_error),
        field("last_error_code", &R::last_error_code), field("last_error_hint", &R::last_error_hint),
        field("last_error_details", &R::last_error_details), field("last_error_at", &R::last_error_at));
};

template <>
struct norvanta::decode::RecordTraits<norvanta::agent::LocalAgentStatus> {
    using R = norvanta::agent::LocalAgentStatus;
    static constexpr std::string_view name = "LocalAgentStatus";
    static constexpr auto fields = std::make_tuple(
        field("platform", &R::platform), field("state_dir", &R::state_dir), field("skills_dir", &R::skills_dir),
        field("mcp_config_path", &R::mcp_config_path), field("skill_count", &R::skill_count),
        field("mcp_server_count", &R::mcp_server_count), field("daemon_port", &R::daemon_port),
        field("daemon_running", &R::daemon_running), field("ws_connected", &R::ws_connected),
        field("approval_count", &R::approval_count), field("capability_profile", &R::capability_profile),
        field("enabled_capability_packs", &R::enabled_capability_packs),
        field("recommended_skills", &R::recommended_skills), field("device_configured", &R::device_configured),
        field("device", &R::device), field("managed_python", &R::managed_python));
};
