/*
 * Builds capability records straight from the text of mcp.json: the file is read whole, parsed by
 * read_home_json, and the members of "mcpServers" become records that are sorted at the end. A
 * file that cannot be read or parsed, or has the wrong shape, gives an empty list, so a caller
 * cannot tell a fault from a home without servers.
 */
#include "agent/mcp_scan.h"

#include "agent/home.h"
#include "agent/text_util.h"
#include "core/peer_json.h"
#include "agent/url_mask.h"

namespace norvanta::agent {

std::vector<LocalCapabilitySummary> mcp_servers_from_text(std::string_view text) {
    std::vector<LocalCapabilitySummary> list;
    auto root = read_home_json(text);
    if (!root || !root->is_object()) return list;
    auto servers = root->find("mcpServers");
    if (servers == root->end() || !servers->is_object()) return list;
    for (auto it = servers->begin(); it != servers->end(); ++it) {
        LocalCapabilitySummary record;
        record.name = it.key();
        record.label = it.key();
        record.enabled = true;
        record.source = "managed";
        const Json& server = it.value();
        // A member that is not an object still gets a record, enabled and without a description.
        if (server.is_object()) {
            auto enabled = server.find("enabled");
            // Only a JSON boolean changes the flag; the string "false" leaves the server enabled.
            if (enabled != server.end() && enabled->is_boolean()) record.enabled = enabled->get<bool>();
            auto url = server.find("url");
            auto command = server.find("command");
            // A string "url" wins when "command" is there too. The URL goes through
            // mask_url_secrets before it is put in the description; for a stdio server only the
            // command is listed, not its arguments.
            if (url != server.end() && url->is_string())
                record.description = "HTTP " + mask_url_secrets(url->get<std::string>());
            else if (command != server.end() && command->is_string())
                record.description = "stdio " + command->get<std::string>();
        }
        list.push_back(std::move(record));
    }
    sort_capabilities_by_name(list);
    return list;
}

std::vector<LocalCapabilitySummary> read_local_mcp_servers() {
    auto text = read_file_bytes(join_path(agent_state_dir(), "mcp.json"));
    if (!text) return {};
    return mcp_servers_from_text(*text);
}

}  // namespace norvanta::agent
