// Requests per write from the window: the program signs in through its sign-in page and completes
// a task from the Today page against the development cloud service (127.0.0.1:5066: run the bench
// in a network namespace of its own); the service's request log tells how many requests the
// writes took (a write refused for its CSRF token costs a token request and a second attempt).
#include "bench/writes_bench.h"

#include <cstdio>
#include <string>

#include "cloud_service.h"
#include "harness.h"
#include "page_driver.h"
#include "seed.h"
#include "sign_in.h"

namespace norvanta::bench {

int writes_bench_child() {
    using namespace e2e;
    CloudService cloud;
    if (!cloud.start()) {
        std::printf("writes: the development cloud service did not come up on port %d\n", kCloudPort);
        return 1;
    }
    const std::string email = unique_email("bench-writes");
    auto seeded = seed(
        Json{{"users", Json::array({seed_account(email, "en-US")})},
             {"tasks",
              Json::array(
                  {{{"user", email}, {"title", "Water the plants"}, {"must_do_today", true}, {"status", "active"}}})}},
        "tasks");
    if (!seeded || !control("DELETE", "/requests")) {
        std::printf("writes: the account could not be seeded\n");
        return 1;
    }
    Sandbox sandbox;
    Program program(sandbox, {});
    const std::string row = "[data-testid=timeline-row][data-task-id=" + js_string(seeded_id(*seeded, "tasks")) + "]";
    const bool done =
        attach_and_sign_in(program, email, kSeedPassword) &&
        click_when_there(program, row + " [data-testid=row-menu-button]") &&
        click_when_there(program, "[data-testid=row-complete]") &&
        page_true(program, "document.querySelector(" + js_string(row) + ")?.dataset.kind === 'completed'", 30000);
    auto log = control("GET", "/requests");
    if (!done || !log || !log->contains("requests")) {
        std::printf("writes: the sign-in and the task's completion did not go through\n");
        return 1;
    }
    int writes = 0, requests = 0;
    for (const auto& r : (*log)["requests"]) {
        const std::string method = r.value("method", ""), path = r.value("path", "");
        const int status = r.value("status", 0);
        const bool write = method != "GET" && method != "HEAD" && method != "OPTIONS";
        if (write || path.find("/auth/csrf") != std::string::npos) ++requests;
        if (write && status >= 200 && status < 300) ++writes;
    }
    std::printf(
        "writes from the window: %d writes (a sign-in, what it saves, a task completed) took %d requests: %.2f "
        "requests per "
        "write (goal 1)\n",
        writes, requests, writes ? double(requests) / writes : 0.0);
    return 0;
}

}  // namespace norvanta::bench
