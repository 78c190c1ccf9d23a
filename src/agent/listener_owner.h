// Who owns the service on a loopback port. The agent service's token (and the secrets some
// requests carry) may only go to a listener that runs as the current user, never to
// whatever process of another user happens to hold the port.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace norvanta::agent {

// The owners of the listening sockets in one /proc/net/tcp (or tcp6) table that accept
// connections to 127.0.0.1 at `port` (bound to 127.0.0.1, the IPv4 wildcard, or the IPv6
// wildcard and mapped forms).
std::vector<uid_t> loopback_listener_uids(std::string_view table, bool ipv6, std::uint16_t port);

// True when at least one such listener exists and every one belongs to `uid`.
bool loopback_listener_owned_by(std::uint16_t port, uid_t uid);

// The owner of the far end of `fd`, a connection to 127.0.0.1:port, as the kernel tells it for
// that one socket; none where it cannot tell, and for a connection to itself.
std::optional<uid_t> loopback_peer_owner(int fd, std::uint16_t port);

// True when the far end of `fd`, a connection to 127.0.0.1:port, runs as `uid`. The kernel is
// asked for that one socket: the service's end of this connection (or, before the service has
// taken it, the listener that holds it). Where the kernel cannot tell, the listeners of the
// port are checked as above. A connection to itself is never the service's.
bool loopback_peer_owned_by(int fd, std::uint16_t port, uid_t uid);

}  // namespace norvanta::agent
