// An agent service stand-in on 127.0.0.1 for tests: records every request and answers with
// what the test tells it. It publishes itself in the current agent home's runtime.json.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/json_text.h"

namespace norvanta::agent::testing {

struct RecordedRequest {
    std::string raw;     // header and body as received
    std::string method;  // empty for a health probe
    Json params;
    std::string body;
};

class FakeAgentd {
public:
    // The reply bytes for one RPC request (the whole HTTP response); empty closes the
    // connection without a reply.
    using Handler = std::function<std::string(const RecordedRequest&)>;

    // Requests without this token are refused unrecorded (stray requests of other test
    // processes that reuse a freed port carry their own).
    explicit FakeAgentd(Handler handler = {}, std::string token = "");
    ~FakeAgentd();

    std::uint16_t port() const { return port_; }
    const std::string& token() const { return token_; }
    // Writes {port, token, pid} into <NORVANTA_HOME>/runtime.json.
    void publish(const std::string& home) const;

    std::vector<RecordedRequest> rpc_requests() const;
    std::size_t health_probes() const { return health_probes_; }
    void set_handler(Handler handler);
    // While hanging the server accepts but neither reads nor answers.
    void set_hanging(bool hanging) { hanging_ = hanging; }

    // A whole HTTP response carrying `body`.
    static std::string http(const std::string& body, int status = 200);
    // {"ok":true,"result":<result>}
    static std::string ok(const Json& result);
    // A handler that answers every method with {"ok":true,"result":<result>}.
    static Handler always(const Json& result);

private:
    void serve();
    void answer(int fd);

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::string token_;
    mutable std::mutex mutex_;
    Handler handler_;
    std::vector<RecordedRequest> requests_;
    std::vector<int> held_;
    std::atomic<std::size_t> health_probes_{0};
    std::atomic<bool> hanging_{false};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace norvanta::agent::testing
