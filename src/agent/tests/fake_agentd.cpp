#include "fake_agentd.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

namespace norvanta::agent::testing {

FakeAgentd::FakeAgentd(Handler handler, std::string token) : token_(std::move(token)), handler_(std::move(handler)) {
    static std::atomic<int> counter{0};
    if (token_.empty()) token_ = "test-token-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 64);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

FakeAgentd::~FakeAgentd() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
    for (int fd : held_) ::close(fd);
}

void FakeAgentd::publish(const std::string& home) const {
    std::ofstream out(home + "/runtime.json", std::ios::trunc);
    out << R"({"port":)" << port_ << R"(,"token":")" << token_ << R"(","pid":)" << ::getpid() << "}";
}

std::vector<RecordedRequest> FakeAgentd::rpc_requests() const {
    std::lock_guard guard(mutex_);
    return requests_;
}

void FakeAgentd::set_handler(Handler handler) {
    std::lock_guard guard(mutex_);
    handler_ = std::move(handler);
}

std::string FakeAgentd::http(const std::string& body, int status) {
    return "HTTP/1.1 " + std::to_string(status) +
           " X\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

std::string FakeAgentd::ok(const Json& result) {
    Json body = Json::object();
    body["ok"] = true;
    body["result"] = result;
    return http(body.dump());
}

FakeAgentd::Handler FakeAgentd::always(const Json& result) {
    return [result](const RecordedRequest&) { return ok(result); };
}

void FakeAgentd::serve() {
    while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, 50) <= 0) continue;
        int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        if (hanging_) {
            // Keep it open without a word until the client gives up.
            std::lock_guard guard(mutex_);
            held_.push_back(fd);
            continue;
        }
        answer(fd);
    }
}

void FakeAgentd::answer(int fd) {
    std::string data;
    char buffer[8192];
    std::size_t header_end = std::string::npos;
    std::size_t wanted = 0;
    for (;;) {
        pollfd readable{fd, POLLIN, 0};
        if (::poll(&readable, 1, 2000) <= 0) break;
        ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        data.append(buffer, static_cast<std::size_t>(got));
        if (header_end == std::string::npos) {
            header_end = data.find("\r\n\r\n");
            if (header_end != std::string::npos) {
                auto at = data.find("Content-Length: ");
                if (at != std::string::npos && at < header_end) wanted = std::stoul(data.substr(at + 16));
            }
        }
        if (header_end != std::string::npos && data.size() >= header_end + 4 + wanted) break;
    }
    if (data.rfind("GET /health", 0) == 0) {
        ++health_probes_;
        std::string reply = http(R"({"ok":true})");
        ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
        ::close(fd);
        return;
    }
    if (data.find("\r\nX-Norvanta-Token: " + token_ + "\r\n") == std::string::npos) {
        std::string reply = http(R"({"ok":false,"error":"agentd_unauthorized"})", 401);
        ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
        ::close(fd);
        return;
    }
    RecordedRequest request;
    request.raw = data;
    if (header_end != std::string::npos) {
        request.body = data.substr(header_end + 4);
        auto parsed = parse_json(request.body);
        if (parsed && parsed->is_object()) {
            request.method = parsed->value("method", "");
            request.params = parsed->value("params", Json());
        }
    }
    Handler handler;
    {
        std::lock_guard guard(mutex_);
        requests_.push_back(request);
        handler = handler_;
    }
    std::string reply = handler ? handler(request) : ok(nullptr);
    if (!reply.empty()) ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
    ::close(fd);
}

}  // namespace norvanta::agent::testing
