#include "agent/listener_owner.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <optional>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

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

// The kernel builds these tables in pieces; reading in large pieces keeps a socket from being
// skipped when the table changes between two reads.
std::optional<std::string> read_proc_table(const char* path) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string out;
    std::string buffer(1 << 20, '\0');
    for (;;) {
        ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        out.append(buffer.data(), static_cast<std::size_t>(got));
    }
    ::close(fd);
    return out;
}

std::vector<uid_t> listener_owners(std::uint16_t port) {
    std::vector<uid_t> owners;
    for (auto [path, ipv6] : {std::pair{"/proc/net/tcp", false}, std::pair{"/proc/net/tcp6", true}}) {
        auto table = read_proc_table(path);
        if (!table) continue;
        auto found = loopback_listener_uids(*table, ipv6, port);
        owners.insert(owners.end(), found.begin(), found.end());
    }
    return owners;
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
    // A listener missing from one reading may have been passed over while the table changed;
    // look again a few times before concluding there is none.
    std::vector<uid_t> owners;
    for (int attempt = 0; attempt < 5 && owners.empty(); ++attempt) owners = listener_owners(port);
    if (owners.empty()) return false;
    for (uid_t owner : owners)
        if (owner != uid) return false;
    return true;
}

}  // namespace norvanta::agent
