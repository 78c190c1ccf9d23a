/*
 * Locates the agent's home folder, reads the JSON files in it and works out the port and token of
 * the agent service. read_runtime_meta ties this together: runtime.json takes the strict path, and
 * whatever that refuses leads to the lenient reading of config.json. Failures travel upwards as
 * nullopt or a failed Result until that point, where defaults take their place.
 */
#include "agent/home.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <set>
#include <vector>

#include "agent/text_util.h"
#include "core/peer_json.h"

namespace norvanta::agent {

// A variable that is set but empty comes back as an empty string, not as nullopt.
std::optional<std::string> unicode_env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    std::string text(value);
    if (!is_valid_utf8(text)) return std::nullopt;
    return text;
}

std::string join_path(const std::string& base, const std::string& part) {
    if (base.empty()) return part;
    if (base.back() == '/') return base + part;
    return base + "/" + part;
}

std::string resolve_agent_home(const std::optional<std::string>& norvanta_home, const std::optional<std::string>& home,
                               const std::optional<std::string>& user_profile) {
    if (norvanta_home) {
        std::string trimmed = trim_white_space(*norvanta_home);
        // A value of nothing but white space counts as unset.
        if (!trimmed.empty()) return trimmed;
    }
    // Only an absent variable moves on to the next choice, an empty one does not. With neither
    // present the result is "./.norvanta", relative to the working directory.
    std::string base = home ? *home : user_profile ? *user_profile : std::string(".");
    return join_path(base, ".norvanta");
}

std::string agent_state_dir() {
    return resolve_agent_home(unicode_env("NORVANTA_HOME"), unicode_env("HOME"), unicode_env("USERPROFILE"));
}

std::string agent_config_path() { return join_path(agent_state_dir(), "config.json"); }

std::string managed_python_dir() { return join_path(join_path(agent_state_dir(), "runtimes"), "python"); }

std::string skill_venv_python_path(const std::string& skill_name) {
    return join_path(join_path(join_path(join_path(agent_state_dir(), "venvs"), skill_name), "bin"), "python");
}

// An empty file gives an empty string, which callers can tell from nullopt. A read error part way
// drops what was already read, so a truncated text is not passed on as the whole file.
std::optional<std::string> read_file_bytes(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string out;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        out.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return out;
}

Result<Json> read_home_json(std::string_view bytes) {
    // Text that is already valid skips the replacement pass.
    if (is_valid_utf8(bytes)) return read_peer_json(bytes);
    return read_peer_json(lossy_utf8(bytes));
}

std::optional<Json> read_json_file(const std::string& path) {
    auto bytes = read_file_bytes(path);
    if (!bytes) return std::nullopt;
    auto value = read_home_json(*bytes);
    if (!value) return std::nullopt;
    return std::move(*value);
}

std::optional<Json> parse_json_strict(std::string_view text) {
    // One set of member names for each object that is still open, innermost last. A name may
    // therefore recur at another depth: {"a":{"a":1}} passes, while {"a":1,"a":2} is refused.
    std::vector<std::set<std::string>> keys;
    bool duplicate = false;
    auto check = [&](int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
        case Json::parse_event_t::object_start: keys.emplace_back(); break;
        case Json::parse_event_t::object_end:
            if (!keys.empty()) keys.pop_back();
            break;
        case Json::parse_event_t::key:
            // The insert reports false when the name is already in the set of the current object.
            if (!keys.empty() && !keys.back().insert(parsed.get<std::string>()).second) duplicate = true;
            break;
        default: break;
        }
        // Returning false would drop the value from the parsed result. The callback only observes,
        // and duplicate is judged once parsing is over.
        return true;
    };
    auto value = read_peer_json(text, check);
    if (!value || duplicate) return std::nullopt;
    return std::move(*value);
}

Result<RuntimeMeta> decode_runtime_meta_text(std::string_view text) {
    // Bad bytes are refused here, not replaced as in read_home_json, so a damaged record leads to
    // the fall-back and not to an altered token.
    if (!is_valid_utf8(text)) return fail("runtime.json is not valid UTF-8");
    auto value = parse_json_strict(text);
    if (!value) return fail("runtime.json is not one JSON value");
    return decode::decode_value<RuntimeMeta>(*value);
}

// Each member is taken on its own: a port that does not decode leaves the default, and the token
// is still read. pid stays unset because this source does not supply one.
RuntimeMeta runtime_meta_from_config_text(std::string_view config_text) {
    RuntimeMeta meta;
    meta.port = kDefaultAgentdPort;
    auto root = read_home_json(config_text);
    if (!root || !root->is_object()) return meta;
    auto daemon = root->find("daemon");
    if (daemon == root->end() || !daemon->is_object()) return meta;
    auto port = daemon->find("port");
    if (port != daemon->end()) {
        auto decoded = decode::decode_value<std::uint16_t>(*port);
        if (decoded) meta.port = *decoded;
    }
    auto token = daemon->find("authToken");
    if (token != daemon->end() && token->is_string()) meta.token = token->get<std::string>();
    return meta;
}

RuntimeMeta read_runtime_meta() {
    // Looked up once, so both files are sought in the same folder.
    const std::string home = agent_state_dir();
    auto runtime_text = read_file_bytes(join_path(home, "runtime.json"));
    // A missing file becomes empty text, which is not a JSON value, so it takes the same fall-back
    // as a damaged one.
    auto decoded = decode_runtime_meta_text(runtime_text ? *runtime_text : std::string());
    // The record is used whole or not at all; a port from runtime.json is not combined with a
    // token from config.json.
    if (decoded) return *decoded;
    auto config_text = read_file_bytes(join_path(home, "config.json"));
    return runtime_meta_from_config_text(config_text ? *config_text : std::string());
}

}  // namespace norvanta::agent
