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
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "agent/sock_diag.h"

namespace norvanta::agent {
namespace {

constexpr std::string_view kListenState = "0A";

std::optional<std::uint32_t> hex_u32(std::string_view text) {
    std::uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A listening address as raw 32-bit words in network order (IPv4 in the first word).
struct ListenerAddress {
    bool ipv6 = false;
    std::array<std::uint32_t, 4> words{};
};

// Bound to 127.0.0.1, the IPv4 wildcard, the IPv6 wildcard, or their IPv4-mapped forms.
bool accepts_loopback(const ListenerAddress& address) {
    const std::uint32_t loopback = htonl(INADDR_LOOPBACK);
    const auto& words = address.words;
    if (!address.ipv6) return words[0] == loopback || words[0] == 0;
    if (words[0] != 0 || words[1] != 0) return false;
    if (words[2] == 0 && words[3] == 0) return true;  // ::
    return words[2] == htonl(0xFFFF) && (words[3] == loopback || words[3] == 0);
}

// "ADDR" as /proc prints it: the address as raw 32-bit words in host order, i.e. the bytes of
// network order read as native words, which is what the kernel stores.
bool accepts_loopback(std::string_view text, bool ipv6) {
    ListenerAddress address;
    address.ipv6 = ipv6;
    const std::size_t count = ipv6 ? 4 : 1;
    if (text.size() != count * 8) return false;
    for (std::size_t i = 0; i < count; ++i) {
        auto word = hex_u32(text.substr(i * 8, 8));
        if (!word) return false;
        address.words[i] = *word;
    }
    return accepts_loopback(address);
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

std::vector<uid_t> listener_owners_from_proc(std::uint16_t port) {
    std::vector<uid_t> owners;
    for (auto [path, ipv6] : {std::pair{"/proc/net/tcp", false}, std::pair{"/proc/net/tcp6", true}}) {
        auto table = read_proc_table(path);
        if (!table) continue;
        auto found = loopback_listener_uids(*table, ipv6, port);
        owners.insert(owners.end(), found.begin(), found.end());
    }
    return owners;
}

// The kernel's socket-diagnostics interface lists only the listening sockets, and only those
// of the one port: the whole /proc table (every connection of the machine, each line printed
// by the kernel) costs milliseconds on a busy machine, this costs microseconds. None when the
// interface itself fails (the /proc tables are read then).
std::optional<std::vector<uid_t>> listener_owners_from_netlink(std::uint16_t port) {
    std::vector<uid_t> owners;
    for (int family : {AF_INET, AF_INET6}) {
        inet_diag_req_v2 request{};
        request.sdiag_family = static_cast<std::uint8_t>(family);
        request.sdiag_protocol = IPPROTO_TCP;
        request.idiag_states = 1U << TCP_LISTEN;
        const bool answered = query_tcp_sockets(request, true, [&](const inet_diag_msg& socket) {
            if (ntohs(socket.id.idiag_sport) != port) return;
            ListenerAddress address;
            address.ipv6 = socket.idiag_family == AF_INET6;
            for (std::size_t i = 0; i < 4; ++i) address.words[i] = socket.id.idiag_src[i];
            if (accepts_loopback(address)) owners.push_back(static_cast<uid_t>(socket.idiag_uid));
        });
        if (!answered) return std::nullopt;
    }
    return owners;
}

// The owner of the socket with these exact IPv4 addresses (local, remote; network order), the
// listener of the local address where no connected socket has them; none when the kernel's
// interface fails or knows no such socket.
std::optional<uid_t> socket_owner_from_netlink(std::uint32_t local_address, std::uint16_t local_port,
                                               std::uint32_t remote_address, std::uint16_t remote_port) {
    inet_diag_req_v2 request{};
    request.sdiag_family = AF_INET;
    request.sdiag_protocol = IPPROTO_TCP;
    request.idiag_states = ~0U;
    request.id.idiag_src[0] = local_address;
    request.id.idiag_sport = local_port;
    request.id.idiag_dst[0] = remote_address;
    request.id.idiag_dport = remote_port;
    request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    std::optional<uid_t> owner;
    const bool answered = query_tcp_sockets(request, false, [&](const inet_diag_msg& socket) {
        if (socket.id.idiag_sport == local_port) owner = static_cast<uid_t>(socket.idiag_uid);
    });
    return answered ? owner : std::nullopt;
}

// This end's IPv4 address of `fd`; none for another family or when the system cannot tell.
std::optional<sockaddr_in> local_ipv4(int fd) {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 || local.sin_family != AF_INET)
        return std::nullopt;
    return local;
}

// The service's end of a connection from `local`: local 127.0.0.1:port, remote `local`.
std::optional<uid_t> service_end_owner(const sockaddr_in& local, std::uint16_t port) {
    return socket_owner_from_netlink(htonl(INADDR_LOOPBACK), htons(port), local.sin_addr.s_addr, local.sin_port);
}

std::vector<uid_t> listener_owners(std::uint16_t port) {
    if (auto owners = listener_owners_from_netlink(port)) return *owners;
    return listener_owners_from_proc(port);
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

std::optional<uid_t> loopback_peer_owner(int fd, std::uint16_t port) {
    auto local = local_ipv4(fd);
    if (!local || ntohs(local->sin_port) == port) return std::nullopt;
    return service_end_owner(*local, port);
}

bool loopback_peer_owned_by(int fd, std::uint16_t port, uid_t uid) {
    if (auto local = local_ipv4(fd)) {
        if (ntohs(local->sin_port) == port) return false;  // connected to itself: nothing listens there
        if (auto owner = service_end_owner(*local, port)) return *owner == uid;
    }
    return loopback_listener_owned_by(port, uid);
}

}  // namespace norvanta::agent
