// A small HTTP server for in-window tests, on a loopback port (the development API address,
// 127.0.0.1:5066, is the only one the program's http module may reach): each request gets the
// raw bytes its handler makes (status line, header lines and body, exactly as given), and the
// request heads are kept. Use:
//   AnswerServer server([](const AnswerServer::Request& r) { return std::string("HTTP/1.1 204 No Content\r\n\r\n"); });
//   ASSERT_TRUE(server.start(5066));
//   ... server.heads_of("/cookies")
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

class AnswerServer {
public:
    struct Request {
        std::string method;
        std::string path;  // with its query
        std::string head;  // request line and header lines, up to the blank line
        std::string body;
        // Writes bytes to the connection at once, for a handler that streams its answer (and returns
        // ""); false once the peer is gone or the server stops.
        std::function<bool(const std::string&)> send;
    };
    // The raw answer to a request; the connection closes after it.
    using Handler = std::function<std::string(const Request&)>;

    // `idle_limit_s`: how long a connection may send or take nothing before it is ended.
    explicit AnswerServer(Handler handler, int idle_limit_s = 2);
    ~AnswerServer();
    AnswerServer(const AnswerServer&) = delete;
    AnswerServer& operator=(const AnswerServer&) = delete;

    // Listens on 127.0.0.1:`port`; false when the port is taken.
    bool start(int port);
    // The heads of the requests for `path`, oldest first.
    std::vector<std::string> heads_of(const std::string& path);

private:
    void serve();
    void answer(int client);

    Handler handler_;
    int idle_limit_s_ = 2;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::vector<std::thread> connections_;
    std::mutex mutex_;
    std::map<std::string, std::vector<std::string>> heads_;
};

// The value of the header `name` (lower case) in a request head, "" when there is none.
std::string header_of(const std::string& head, const std::string& name);

}  // namespace e2e
