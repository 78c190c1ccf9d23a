#include "agent/rpc_exchange.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

#include "agent/agentd_launch.h"
#include "agent/listener_owner.h"

namespace norvanta::agent {

RpcExchange::RpcExchange(std::uint16_t port, Result<RpcRequestBytes> request, ExchangeLimits limits)
    : port_(port), request_(std::move(request)), limits_(limits) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) {
        fail_at(ExchangeFault::Stage::Connect, os_error_text(errno));
        return;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int result = 0;
    do {
        result = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        connected();
        return;
    }
    if (errno != EINPROGRESS) {
        fail_at(ExchangeFault::Stage::Connect, os_error_text(errno));
        return;
    }
    // On loopback the handshake is most often over by now: going on at once saves a round
    // through the owner's event loop before the request can leave.
    step();
}

RpcExchange::~RpcExchange() {
    if (fd_ >= 0) ::close(fd_);
}

std::chrono::milliseconds RpcExchange::limit() const { return phase_ == Phase::Reading ? limits_.read : limits_.write; }

void RpcExchange::step() {
    switch (phase_) {
    case Phase::Connecting: {
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
        if (error == EINPROGRESS || error == EALREADY) return;
        if (error != 0) return fail_at(ExchangeFault::Stage::Connect, os_error_text(error));
        // Writable without an error is connected; anything else is still on its way.
        sockaddr_in peer{};
        socklen_t peer_length = sizeof peer;
        if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&peer), &peer_length) != 0) {
            if (errno == ENOTCONN) return;
            return fail_at(ExchangeFault::Stage::Connect, os_error_text(errno));
        }
        return connected();
    }
    case Phase::Writing: return write_some();
    case Phase::Reading: return read_some();
    case Phase::Done: return;
    }
}

void RpcExchange::time_out() {
    switch (phase_) {
    case Phase::Connecting: return fail_at(ExchangeFault::Stage::Connect, os_error_text(ETIMEDOUT));
    // As a blocking socket's send and receive time limits report it.
    case Phase::Writing: return fail_at(ExchangeFault::Stage::Write, os_error_text(EAGAIN));
    case Phase::Reading: return read_failed(os_error_text(EAGAIN));
    case Phase::Done: return;
    }
}

void RpcExchange::connected() {
    if (!loopback_peer_owned_by(fd_, port_, ::geteuid())) return fail_at(ExchangeFault::Stage::Owner, {});
    if (!request_) return fail_at(ExchangeFault::Stage::Encode, request_.error());
    phase_ = Phase::Writing;
    next_ = Next::Write;
    write_some();
}

// The header and the body leave together, in as few segments as the kernel allows: a request
// split over two writes costs the service a second wake-up before it can answer.
void RpcExchange::write_some() {
    const std::string& head = request_->header;
    const std::string& tail = request_->body;
    while (written_ < head.size() + tail.size()) {
        iovec parts[2];
        int count = 0;
        if (written_ < head.size())
            parts[count++] = {const_cast<char*>(head.data()) + written_, head.size() - written_};
        const std::size_t tail_from = written_ > head.size() ? written_ - head.size() : 0;
        if (tail_from < tail.size())
            parts[count++] = {const_cast<char*>(tail.data()) + tail_from, tail.size() - tail_from};
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = static_cast<std::size_t>(count);
        ssize_t sent = ::sendmsg(fd_, &message, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                next_ = Next::Write;
                return;
            }
            return fail_at(ExchangeFault::Stage::Write, os_error_text(errno));
        }
        written_ += static_cast<std::size_t>(sent);
    }
    phase_ = Phase::Reading;
    next_ = Next::Read;
    read_some();
}

void RpcExchange::read_some() {
    char buffer[16384];
    for (;;) {
        ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        if (got == 0) return finish();
        if (got < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                next_ = Next::Read;
                return;
            }
            return read_failed(os_error_text(errno));
        }
        received_.append(buffer, static_cast<std::size_t>(got));
    }
}

// After a write fault only a whole early answer counts: a read that fails drops what came.
void RpcExchange::read_failed(std::string text) {
    if (fault_) received_.clear();
    else fault_ = ExchangeFault{ExchangeFault::Stage::Read, std::move(text)};
    finish();
}

// The socket stays open until the exchange is destroyed, so whoever waits on it can stop
// waiting before its number is given to another.
void RpcExchange::finish() {
    phase_ = Phase::Done;
    next_ = Next::Done;
}

void RpcExchange::fail_at(ExchangeFault::Stage stage, std::string text) {
    fault_ = ExchangeFault{stage, std::move(text)};
    // A service that refuses a request before reading all of it may have answered already
    // (its own error, e.g. a body over its limit): read on to find that answer.
    if (stage == ExchangeFault::Stage::Write) {
        phase_ = Phase::Reading;
        next_ = Next::Read;
        return read_some();
    }
    finish();
}

void run_to_end(RpcExchange& exchange) {
    while (exchange.next() != RpcExchange::Next::Done) {
        const bool read = exchange.next() == RpcExchange::Next::Read;
        pollfd ready{exchange.fd(), static_cast<short>(read ? POLLIN : POLLOUT), 0};
        const int found = ::poll(&ready, 1, static_cast<int>(exchange.limit().count()));
        if (found < 0 && errno == EINTR) continue;
        if (found <= 0) exchange.time_out();
        else exchange.step();
    }
}

bool probe_outcome(const RpcExchange& probe) { return probe.next() == RpcExchange::Next::Done && !probe.fault(); }

Result<Json> rpc_outcome(const RpcExchange& request) {
    const auto& fault = request.fault();
    if (!fault) return interpret_rpc_reply(request.received());
    switch (fault->stage) {
    case ExchangeFault::Stage::Connect: return fail("agentd_connect_failed:" + fault->text);
    case ExchangeFault::Stage::Owner:
        return fail("agentd_connect_failed:the listener on 127.0.0.1:" + std::to_string(request.port()) +
                    " does not belong to the current user");
    case ExchangeFault::Stage::Encode: return fail(fault->text);
    case ExchangeFault::Stage::Write:
        if (!request.received().empty()) {
            auto answer = interpret_rpc_reply(request.received());
            if (!answer && !is_transport_error(answer.error())) return answer;
        }
        return fail("agentd_request_write_failed:" + fault->text);
    case ExchangeFault::Stage::Read: return fail("agentd_request_read_failed:" + fault->text);
    }
    return fail("agentd_request_read_failed:");
}

}  // namespace norvanta::agent
