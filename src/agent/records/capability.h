// One installed skill or one configured MCP server, as listed for the page.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/decode.h"

namespace norvanta::agent {

// Runtime details of a skill, nested in LocalCapabilitySummary::runtime. The texts are optional,
// so an absent value stays distinct from an empty string; the two flags have no such third state
// and start as false.
struct LocalSkillRuntimeSummary {
    std::optional<std::string> kind;
    std::optional<std::string> readiness;
    bool hasRunner = false;
    bool requiresSetup = false;
    std::optional<std::string> environment;
    std::optional<std::string> executable;
    std::optional<std::string> script;
    std::optional<std::string> requirements;
    std::optional<std::string> venvPath;
    std::optional<std::string> installedAt;
    std::optional<std::string> preparedAt;
    std::optional<std::string> lastError;
    std::optional<std::string> managedPythonError;
};

// Shared by skills and MCP servers. mcp_servers_from_text fills just name, label, description,
// enabled and source, so code that reads the other members must expect them to be empty.
struct LocalCapabilitySummary {
    std::string name;
    std::optional<std::string> label;
    std::optional<std::string> description;
    // Starts as true, unlike the flags of the runtime record: a record built in code counts as
    // enabled until something turns it off.
    bool enabled = true;
    std::string source = "managed";
    std::optional<std::string> slug;
    std::optional<std::string> owner;
    std::optional<std::string> version;
    std::optional<std::string> moderation;
    std::optional<std::string> installed_at;
    // Kept as raw JSON, so its shape is not checked by this type. An empty optional and a held
    // JSON null are different states.
    std::optional<Json> runner;
    std::optional<LocalSkillRuntimeSummary> runtime;
};

// Ascending by name, comparing UTF-8 bytes; stable.
void sort_capabilities_by_name(std::vector<LocalCapabilitySummary>& list);

}  // namespace norvanta::agent

// Stands outside norvanta::agent because a template of norvanta::decode can be specialized only in
// a namespace that encloses it.
template <>
struct norvanta::decode::RecordTraits<norvanta::agent::LocalSkillRuntimeSummary> {
    using R = norvanta::agent::LocalSkillRuntimeSummary;
    static constexpr std::string_view name = "LocalSkillRuntimeSummary";
    // Pairs key strings with member pointers. Nothing ties this list to the struct: a new member
    // without an entry here still compiles, but is missing from the tuple. The two plain flags use
    // field_with_default, the optionals use field.
    static constexpr auto fields = std::make_tuple(
        field("kind", &R::kind), field("readiness", &R::readiness), field_with_default("hasRunner", &R::hasRunner),
        field_with_default("requiresSetup", &R::requiresSetup), field("environment", &R::environment),
        field("executable", &R::executable), field("script", &R::script), field("requirements", &R::requirements),
        field("venvPath", &R::venvPath), field("installedAt", &R::installedAt), field("preparedAt", &R::preparedAt),
        field("lastError", &R::lastError), field("managedPythonError", &R::managedPythonError));
};

template <>
struct norvanta::decode::RecordTraits<norvanta::agent::LocalCapabilitySummary> {
    using R = norvanta::agent::LocalCapabilitySummary;
    static constexpr std::string_view name = "LocalCapabilitySummary";
    // Only source goes through field_with_default; enabled uses plain field although the struct
    // gives it an initial value.
    static constexpr auto fields = std::make_tuple(
        field("name", &R::name), field("label", &R::label), field("description", &R::description),
        field("enabled", &R::enabled), field_with_default("source", &R::source), field("slug", &R::slug),
        field("owner", &R::owner), field("version", &R::version), field("moderation", &R::moderation),
        field("installed_at", &R::installed_at), field("runner", &R::runner), field("runtime", &R::runtime));
};
