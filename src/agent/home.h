// The agent home folder and the runtime record of the agent service.
//
// Everything the local agent runtime keeps lives in one folder: `NORVANTA_HOME` when set,
// else `.norvanta` in the user's home folder. The agent service publishes where it listens in
// `runtime.json` ({port, token, pid}); when that file is missing or does not decode, the
// `daemon` section of `config.json` gives the port and token, and 43110 is the last resort.
// Nothing here keeps state: every call reads the environment and the files again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/decode.h"

namespace norvanta::agent {

inline constexpr std::uint16_t kDefaultAgentdPort = 43110;

struct RuntimeMeta {
    std::uint16_t port = 0;
    std::string token;
    std::optional<std::uint32_t> pid;
};

// The agent home from the three variables (nullopt: unset or not valid UTF-8).
std::string resolve_agent_home(const std::optional<std::string>& norvanta_home, const std::optional<std::string>& home,
                               const std::optional<std::string>& user_profile);

// An environment variable that is set and holds valid UTF-8.
std::optional<std::string> unicode_env(const char* name);

std::string agent_state_dir();
std::string agent_config_path();
// <home>/runtimes/python: the managed Python runtime.
std::string managed_python_dir();
// <home>/venvs/<name>/bin/python: the interpreter of a skill's own environment.
std::string skill_venv_python_path(const std::string& skill_name);

// Joins two path parts with one "/" ("" + b gives b).
std::string join_path(const std::string& base, const std::string& part);

// The whole file as bytes; nullopt when it cannot be read.
std::optional<std::string> read_file_bytes(const std::string& path);
// A file of the agent home (config.json, mcp.json, the skills' records) parsed as one JSON value.
// Bytes that are not UTF-8 are read as U+FFFD in the text that holds them: a bad byte costs that
// character, never the file (a person or another program may have written it).
Result<Json> read_home_json(std::string_view bytes);
// The file read as above; nullopt when missing, unreadable or not JSON.
std::optional<Json> read_json_file(const std::string& path);

// Parses exactly one JSON value (white space around it allowed), refusing an object that
// names a member twice.
std::optional<Json> parse_json_strict(std::string_view text);

// `runtime.json` text decoded strictly into the record, or the decoder's message.
Result<RuntimeMeta> decode_runtime_meta_text(std::string_view text);
// The fall-back record from the text of `config.json` (any text; never fails).
RuntimeMeta runtime_meta_from_config_text(std::string_view config_text);

// `runtime.json` of the agent home, else the configuration fall-back.
RuntimeMeta read_runtime_meta();

}  // namespace norvanta::agent

template <>
struct norvanta::decode::RecordTraits<norvanta::agent::RuntimeMeta> {
    using R = norvanta::agent::RuntimeMeta;
    static constexpr std::string_view name = "RuntimeMeta";
    static constexpr auto fields =
        std::make_tuple(field("port", &R::port), field("token", &R::token), field("pid", &R::pid));
};
