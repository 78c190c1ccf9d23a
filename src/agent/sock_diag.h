// The kernel's socket-diagnostics interface (netlink) for TCP sockets: who owns which socket,
// asked of the kernel for just the sockets wanted.
#pragma once

#include <linux/inet_diag.h>

#include <functional>

namespace norvanta::agent {

// Sends `request` (for every matching socket when `dump`, else for one exact socket) and calls
// `each` for every socket the answer describes. False when the interface fails or answers with
// an error (an exact socket it does not know included).
bool query_tcp_sockets(const inet_diag_req_v2& request, bool dump,
                       const std::function<void(const inet_diag_msg&)>& each);

}  // namespace norvanta::agent
