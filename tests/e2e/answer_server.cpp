#include "answer_server.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace e2e {

std::string header_of(const std::string& head, const std::string& name) {
    std::string lower = head;
    for (auto& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    const auto at = lower.find("\r\n" + name + ":");
    if (at == std::string::npos) return {};
    const auto start = at + name.size() + 3;
    std::string value = head.substr(start, head.find("\r\n", start) - start);
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    return value;
}

AnswerServer::AnswerServer(Handler handler, int idle_limit_s)
    : handler_(std::move(handler)), idle_limit_s_(idle_limit_s) {}

AnswerServer::~AnswerServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (auto& connection : connections_) connection.join();
    if (fd_ >= 0) ::close(fd_);
}

bool AnswerServer::start(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 64) != 0) return false;
    thread_ = std::thread([this] { serve(); });
    return true;
}

std::vector<std::string> AnswerServer::heads_of(const std::string& path) {
    std::lock_guard lock(mutex_);
    return heads_[path];
}

void AnswerServer::serve() {
    while (!stop_) {
        pollfd wait{fd_, POLLIN, 0};
        if (::poll(&wait, 1, 100) <= 0) continue;
        const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        // A connection the engine opens and sends nothing on ends by itself.
        timeval limit{idle_limit_s_, 0};
        ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        connections_.emplace_back([this, client] {
            answer(client);
            ::close(client);
        });
    }
}

void AnswerServer::answer(int client) {
    // Read in large steps, with room for the announced body made once: the bench sends bodies of
    // hundreds of MiB here, and a server that took them slowly would time itself, not the sender.
    constexpr std::size_t kStep = std::size_t(256) << 10;
    constexpr std::size_t kMostReserved = std::size_t(1) << 30;
    std::vector<char> buffer(kStep);
    std::string data;
    std::size_t body_at = std::string::npos;
    std::size_t length = 0;
    while (body_at == std::string::npos || data.size() < body_at + length) {
        const ssize_t got = ::recv(client, buffer.data(), buffer.size(), 0);
        if (got <= 0) return;
        data.append(buffer.data(), std::size_t(got));
        if (body_at == std::string::npos && (body_at = data.find("\r\n\r\n")) != std::string::npos) {
            body_at += 4;
            const std::string announced = header_of(data.substr(0, body_at), "content-length");
            length = announced.empty() ? 0 : std::stoul(announced);
            data.reserve(body_at + std::min(length, kMostReserved) + kStep);
        }
    }
    Request request;
    request.head = data.substr(0, body_at);
    data.resize(std::min(data.size(), body_at + length));
    data.erase(0, body_at);
    request.body = std::move(data);
    request.method = request.head.substr(0, request.head.find(' '));
    const std::size_t path_at = request.method.size() + 1;
    request.path = request.head.substr(path_at, request.head.find(' ', path_at) - path_at);
    {
        std::lock_guard lock(mutex_);
        heads_[request.path].push_back(request.head);
    }
    request.send = [this, client](const std::string& bytes) {
        for (std::size_t sent = 0; sent < bytes.size();) {
            if (stop_) return false;
            const ssize_t n = ::send(client, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EAGAIN) continue;  // the send time limit: the reader is slow
            if (n <= 0) return false;
            sent += std::size_t(n);
        }
        return true;
    };
    request.send(handler_(request));
}

}  // namespace e2e
