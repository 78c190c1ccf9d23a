// The development cloud service on 127.0.0.1:5066 for in-window suites, and plain loopback
// requests to it. Use:
//   CloudService cloud;
//   ASSERT_TRUE(cloud.start());                // the one already listening, else `node cloud/src/main.mjs`
//                                              // with an in-memory database, stopped when `cloud` goes
//   auto seeded = control("POST", "/seed", {{"users", ...}, {"tasks", ...}});   // control API, JSON or nullopt
//   HttpReply reply = cloud_request("POST", "/__control/third-party", text);      // status 0 when no answer
// A suite that uses it is registered with DEVELOPMENT_API in CMakeLists.txt (each case has the port to
// itself: in a network namespace of its own, or else one at a time).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/json_text.h"

class QProcess;

namespace e2e {

using norvanta::Json;

// The only cloud address the development build talks to.
constexpr int kCloudPort = 5066;

struct HttpReply {
    int status = 0;  // 0: no connection or no HTTP answer
    std::string headers;
    std::string body;  // chunked transfer undone
};

// One HTTP/1.1 request on loopback with a JSON body; `extra_headers` are whole "Name: value\r\n" lines.
HttpReply http_request(int port, const std::string& method, const std::string& target, const std::string& body = {},
                       const std::string& extra_headers = {});

// A request to the service on kCloudPort with the control header, for control and API routes alike.
HttpReply cloud_request(const std::string& method, const std::string& target, const std::string& body = {});

// The value of header `name` (any case) in `headers`, or "".
std::string header_value(const std::string& headers, const std::string& name);

// A request to the service's control routes ("/__control" + path); its JSON answer (null for an
// empty body), or nullopt on no answer or a status outside 2xx.
std::optional<Json> control(const std::string& method, const std::string& path, const Json& body = Json::object());

// True once a page of the person `email` has the service's live notification stream open (a page
// opens it a moment after it starts), opened at `since` (ms since the epoch) or later; waits up
// to 15 s (stretched by time_scale()).
bool stream_open(const std::string& email, long long since);

// True when the service on kCloudPort answers its health route.
bool cloud_up();

class CloudService {
public:
    CloudService();
    CloudService(const CloudService&) = delete;
    CloudService& operator=(const CloudService&) = delete;
    ~CloudService();
    // Uses the service already listening, else starts one; true once it answers.
    bool start();
    bool up() const { return up_; }

private:
    std::unique_ptr<QProcess> process_;  // the one this started, if any
    bool up_ = false;
};

// An address no earlier run has used: "<tag>-<random>@example.test".
std::string unique_email(const std::string& tag);

}  // namespace e2e
