// The real program with an agent service that accepts connections and never answers: the
// calls that wait on it must not hold up the commands that do not.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <atomic>
#include <memory>
#include <fstream>
#include <thread>
#include <vector>

#include "in_window.h"

using namespace e2e;

namespace {

// A listener on 127.0.0.1 that takes every connection and then says nothing.
class HungService {
public:
    HungService() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 512);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            while (!stop_) {
                pollfd wait{fd_, POLLIN, 0};
                if (::poll(&wait, 1, 100) <= 0) continue;
                int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0) held_.push_back(client);
            }
        });
    }
    ~HungService() {
        stop_ = true;
        thread_.join();
        for (int fd : held_) ::close(fd);
        ::close(fd_);
    }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::vector<int> held_;
};

}  // namespace

// The program with a hung service in its agent home; a start finds nothing to run, so the
// service stays hung for the whole start wait (about 27 s). The program ends before the service.
class HungAgentService : public InWindow {
protected:
    void SetUp() override {
        InWindow::SetUp();
        const std::string agent_home = sandbox().root + "/agent";
        QDir().mkpath(QString::fromStdString(agent_home));
        std::ofstream(agent_home + "/runtime.json") << R"({"port":)" << hung.port() << R"(,"token":"t","pid":1})";
        ASSERT_TRUE(launch({{}, {{"NORVANTA_HOME", agent_home}, {"NORVANTA_NODE_PATH", "/bin/true"}}}));
    }

    HungService hung;
};

// How long the evaluations wait: well past the service's start wait, so a command queued behind the
// waiting calls shows as an answer that came after them, not as an evaluation that timed out.
constexpr int kPatientMs = 120000;

// More calls to the service than the app's pool has workers, kept in window.__waiting.
constexpr const char* kCallTheHungService = R"(
    window.__settle = (p) => p.then((v) => ({ ok: true, value: v }), (e) => ({ ok: false, value: e }));
    window.__waiting = [];
    for (let i = 0; i < 6; i++)
        window.__waiting.push(__settle(window.__NORVANTA__.core.invoke('list_local_processes', {})));
    for (let i = 0; i < 40; i++)
        window.__waiting.push(__settle(window.__NORVANTA__.core.invoke('run_local_command', { command: 'sleep', args: ['60'] })));
)";

TEST_F(HungAgentService, GreetAnswersWhileCallsToTheServiceWait) {
    Program& program = this->program();
    auto greet = program.evaluate(std::string("(async () => {") + kCallTheHungService + R"(
        window.__settled = 0;
        window.__waiting.forEach((p) => p.then(() => { window.__settled++; }));
        const started = performance.now();
        const greet = await __settle(window.__NORVANTA__.core.invoke('greet', { name: 'Ada' }));
        return { greet, settled: window.__settled, ms: performance.now() - started };
    })())",
                                  kPatientMs);
    ASSERT_TRUE(greet) << program.error_output();
    EXPECT_EQ((*greet)["greet"], (Json{{"ok", true}, {"value", "Hello, Ada! Welcome to Norvanta!"}}));
    // Queued behind the service's calls it would answer only once their start wait (27 s) ended
    // them; it answers while every one of them still waits.
    EXPECT_EQ((*greet)["settled"], 0) << "greet answered after a call to the hung service ended, " << (*greet)["ms"]
                                      << " ms after it was asked";
}

// Needs answers given after the call was taken to reach the page.
TEST_F(HungAgentService, OtherCommandsAnswerAndEveryWaitingCallEndsWithTheSharedStart) {
    Program& program = this->program();
    auto quick = program.evaluate(std::string("(async () => {") + kCallTheHungService + R"(
        window.__settled = 0;
        window.__waiting.forEach((p) => p.then(() => { window.__settled++; }));
        const started = performance.now();
        const hotkeys = await __settle(window.__NORVANTA__.core.invoke('list_local_hotkeys', {}));
        const locale = await __settle(window.__NORVANTA__.core.invoke('get_shell_locale', {}));
        return { hotkeys: hotkeys.ok, locale: locale.ok, settled: window.__settled, ms: performance.now() - started };
    })())",
                                  kPatientMs);
    ASSERT_TRUE(quick) << program.error_output();
    EXPECT_EQ((*quick)["hotkeys"], true);
    EXPECT_EQ((*quick)["locale"], true);
    EXPECT_EQ((*quick)["settled"], 0) << "a call to the hung service ended before the other commands answered, "
                                      << (*quick)["ms"] << " ms after they were asked";

    // The calls share one start and all end with its outcome, not one start after another.
    auto waited = program.evaluate("Promise.all(window.__waiting)", 120000);
    ASSERT_TRUE(waited) << program.error_output();
    ASSERT_EQ(waited->size(), 46u);
    for (const auto& outcome : *waited) EXPECT_EQ(outcome, (Json{{"ok", false}, {"value", "agentd_start_timeout"}}));
}
