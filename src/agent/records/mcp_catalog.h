// The agent service's catalog of MCP servers and their tools.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/decode.h"

namespace norvanta::agent {

// What a server says about itself; each part may be missing on its own, and the whole record is
// optional in LocalMcpServerCatalog.
struct LocalMcpServerInfo {
    std::optional<std::string> name;
    std::optional<std::string> title;
    std::optional<std::string> version;
};

struct LocalMcpTool {
    std::string name;
    std::optional<std::string> title;
    std::optional<std::string> description;
    // Raw JSON that is null until filled, so code that looks up members in the schema must first
    // check that it is an object.
    Json input_schema = nullptr;
    std::optional<Json> annotations;
};

struct LocalMcpCatalogError {
    std::string code;
    std::string message;
};

// One server with its settings, the state of its discovery and its tools. Both command with args
// and url have a place here, and nothing in the type keeps them from being set together; transport
// is a free string, so a reader has to handle values it does not know.
struct LocalMcpServerCatalog {
    std::string name;
    std::optional<std::string> label;
    std::optional<std::string> description;
    // Starts as false, the opposite of LocalCapabilitySummary::enabled; keep this in mind when
    // turning one record into the other.
    bool enabled = false;
    std::string source;
    std::string transport;
    std::optional<std::string> command;
    std::vector<std::string> args;
    std::optional<std::string> cwd;
    std::optional<std::string> url;
    std::string discovery_state;
    bool cached = false;
    bool discovered = false;
    std::optional<std::string> discovered_at;
    std::optional<std::string> protocol_version;
    std::optional<LocalMcpServerInfo> server_info;
    std::vector<LocalMcpTool> tools;
    // A number of its own, not computed from tools. Use tools.size() as the bound when walking the
    // list.
    std::uint64_t tool_count = 0;
    // Sits beside the tools instead of replacing them, so the type allows an entry with both an
    // error and a list of tools.
    std::optional<LocalMcpCatalogError> error;
};

// The error belongs to a single server entry, so one failing server can be reported while the
// others keep their tools.
struct LocalMcpCatalog {
    std::string generated_at;
    std::vector<LocalMcpServerCatalog> servers;
};

}  // namespace norvanta::agent

template <>
struct norvanta::decode::RecordTraits<norvanta::agent::LocalMcpServerInfo> {
    using R = norvanta::agent::LocalMcpServerInfo;
    static constexpr std::string_view name = "LocalMcpServerInfo";
    static constexpr auto fields =
        std::make_tuple(field("name", &R::name), field("title", &R::title), field("version", &R::version));
};

template <>
struct norvanta::decode::RecordTraits<norvanta::agent::LocalMcpTool> {
    using R = norvanta::agent::LocalMcpTool;
    static constexpr std::string_view name = "LocalMcpTool";
    // input_schema is the one entry here with field_with_default; annotations is optional and can
    // be absent instead of null.
    static constexpr auto fields =
        std::make_tuple(field("name", &R::name), field("title", &R::title), field("description", &R::description),
                        field_with_default("input_schema", &R::input_schema), field("annotations", &R::annotations));
};

template <>
struct norvanta::decode::RecordTraits<norvanta::agent::LocalMcpCatalogError> {
    using R = norvanta::agent::LocalMcpCatalogError;
    static constexpr std::string_view name = "LocalMcpCatalogError";
    static constexpr auto fields = std::make_tuple(field("code", &R::code), field("message", &R::message));
};

template <>
struct norvanta::decode::RecordTraits<norvanta::agent::LocalMcpServerCatalog> {
    using R = norvanta::agent::LocalMcpServerCatalog;
    static constexpr std::string_view name = "LocalMcpServerCatalog";
    // The two lists, args and tools, go through field_with_default, while tool_count and the flags
    // use plain field. The keys match the member names throughout, so a rename of a member should
    // leave its key string alone.
    static constexpr auto fields = std::make_tuple(
        field("name", &R::name), field("label", &R::label), field("description", &R::description),
        field("enabled", &R::enabled), field("source", &R::source), field("transport", &R::transport),
        field("command", &R::command), field_with_default("args", &R::args), field("cwd", &R::cwd),
        field("url", &R::url), field("discovery_state", &R::discovery_state), field("cached", &R::cached),
        field("discovered", &R::discovered), field("discovered_at", &R::discovered_at),
        field("protocol_version", &R::protocol_version), field("server_info", &R::server_info),
        field_with_default("tools", &R::tools), field("tool_count", &R::tool_count), field("error", &R::error));
};

template <>
struct norvanta::decode::RecordTraits<norvanta::agent::LocalMcpCatalog> {
    using R = norvanta::agent::LocalMcpCatalog;
    static constexpr std::string_view name = "LocalMcpCatalog";
    // The nested records are described by the specializations above; a specialization must be
    // declared before its first use that would instantiate the template, so keep that order when
    // adding types.
    static constexpr auto fields =
        std::make_tuple(field("generated_at", &R::generated_at), field_with_default("servers", &R::servers));
};
