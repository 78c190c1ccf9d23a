#include "agent/listener_owner.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <array>
#include <charconv>
#include <optional>
#include <sstream>
#include <string>

#include "agent/home.h"

namespace norvanta::agent {
namespace {

constexpr std::string_view kListenState = "0A";

std::optional<std::uint32_t> hex_u32(std::string_view text) {
    std::uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// "ADDR:PORT" as the kernel prints it: the address as raw 32-bit words in host order.
bool accepts_loopback(std::string_view address, bool ipv6) {
    const std::uint32_t loopback = htonl(INADDR_LOOPBACK);
    if (!ipv6) {
        auto word = hex_u32(address);
        return word && (*word == loopback || *word == 0);
    }
    if (address.size() != 32) return false;
    std::array<std::uint32_t, 4> words{};
    for (std::size_t i = 0; i < 4; ++i) {
        auto word = hex_u32(address.substr(i * 8, 8));
        if (!word) return false;
        words[i] = *word;
    }
    if (words[0] != 0 || words[1] != 0) return false;
    if (words[2] == 0 && words[3] == 0) return true;  // ::
    return words[2] == htonl(0xFFFF) && (words[3] == loopback || words[3] == 0);
}

}  // namespace

std::vector<uid_t> loopback_listener_uids(std::string_view table, bool ipv6, std::uint16_t port) {
    std::vector<uid_t> uids;
    std::istringstream lines{std::string(table)};
    std::string line;
    std::getline(lines, line);  // header
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid)) continue;
        if (state != kListenState) continue;
        auto colon = local.rfind(':');
        if (colon == std::string::npos) continue;
        auto local_port = hex_u32(std::string_view(local).substr(colon + 1));
        if (!local_port || *local_port != port) continue;
        if (!accepts_loopback(std::string_view(local).substr(0, colon), ipv6)) continue;
        std::uint32_t owner = 0;
        auto [end, error] = std::from_chars(uid.data(), uid.data() + uid.size(), owner);
        if (error != std::errc() || end != uid.data() + uid.size()) continue;
        uids.push_back(static_cast<uid_t>(owner));
    }
    return uids;
}

bool loopback_listener_owned_by(std::uint16_t port, uid_t uid) {
    std::vector<uid_t> owners;
    for (auto [path, ipv6] : {std::pair{"/proc/net/tcp", false}, std::pair{"/proc/net/tcp6", true}}) {
        auto table = read_file_bytes(path);
        if (!table) continue;
        auto found = loopback_listener_uids(*table, ipv6, port);
        owners.insert(owners.end(), found.begin(), found.end());
    }
    if (owners.empty()) return false;
    for (uid_t owner : owners)
        if (owner != uid) return false;
    return true;
}

}  // namespace norvanta::agent
