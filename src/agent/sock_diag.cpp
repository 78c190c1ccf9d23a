/*
 * Asks the kernel one socket-diagnostics question over a fresh netlink socket and hands the
 * records of the answer to the callback. The callback runs inside the receive loop and gets a
 * reference into the receive buffer, so it must copy whatever it wants to keep. A false return can
 * follow records already delivered, when a later receive or message of a dump fails.
 */
#include "agent/sock_diag.h"

#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace norvanta::agent {

bool query_tcp_sockets(const inet_diag_req_v2& request, bool dump,
                       const std::function<void(const inet_diag_msg&)>& each) {
    int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0) return false;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // The limit holds for each receive, not the whole dump; without it a missing answer would
    // block the caller forever.
    timeval timeout{1, 0};
    (void)::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = static_cast<std::uint16_t>(NLM_F_REQUEST | (dump ? NLM_F_DUMP : 0));
    message.request = request;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0)
        return false;

    // A dump ends with NLMSG_DONE; the answer for one socket is that socket alone.
    alignas(nlmsghdr) char buffer[16384];
    for (;;) {
        ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        auto length = static_cast<unsigned int>(got);
        for (auto* part = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(part, length);
             part = NLMSG_NEXT(part, length)) {
            if (part->nlmsg_type == NLMSG_DONE) return true;
            if (part->nlmsg_type == NLMSG_ERROR) return false;
            if (part->nlmsg_type != SOCK_DIAG_BY_FAMILY || part->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
                continue;
            each(*static_cast<const inet_diag_msg*>(NLMSG_DATA(part)));
        }
        // A dump may span several datagrams, so it reads on until its end message or a failure.
        if (!dump) return true;
    }
}

}  // namespace norvanta::agent
