// Drives the real program for end-to-end tests: a private home and runtime folder per run,
// the engine's remote-debugging port (set only here), and a small DevTools client that
// evaluates script in the window's page.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/json_text.h"

class QProcess;
class QTcpServer;

namespace e2e {

using norvanta::Json;

// Ensures a QCoreApplication exists in the test process.
void ensure_qt();

// How many times longer than on a quiet machine the waits of these tests allow: the value of
// NORVANTA_TEST_TIME_SCALE when it is set, else 1 plus the one-minute load average per processor
// (so 2 on a machine kept fully busy), at most 10. Read again at every wait.
double time_scale();

// `ms` stretched by time_scale().
int scaled_ms(int ms);

// Pumps events until `done` is true or `timeout_ms` (stretched by time_scale()) passed; the final
// value of `done`.
bool wait_until(const std::function<bool()>& done, int timeout_ms);

int free_port();

// A folder removed at the end, with home, runtime (0700) and data folders for one run. Every
// process still running from it at the end (one whose environment points into the folder) is ended
// first. The local agent service, which the program starts and leaves detached, and what that
// service started may run on; any other process still running a few seconds after the end is a leak
// and fails the test.
class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    std::string root;
    std::string home() const { return root + "/home"; }
    std::string runtime() const { return root + "/run"; }
};

// Gives the sandbox's agent service a free port of its own (its config.json), so that no agent
// service of another run on the default port answers in its place.
void use_own_agent_port(const Sandbox& sandbox);

// The DevTools connection of a Program (harness.cpp).
class WebSocket;

// What Program::invoke gives for a command's answer: {"ok": ok, "value": value}.
inline Json invoke_result(bool ok, Json value) { return Json{{"ok", ok}, {"value", std::move(value)}}; }

class Program {
public:
    struct Options {
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> env;
        bool remote_debugging = true;
    };
    Program(const Sandbox& sandbox, Options options);
    ~Program();

    // Waits for the window's page from the app's scheme and connects to it.
    bool attach(int timeout_ms = 60000);
    // Connects to the window's new page (the window gets one when its render process ended) once
    // it is the program's only page: `reattach` waits for it up to `timeout_ms`, `reattach_if_new`
    // only looks once; false when there is none.
    bool reattach(int timeout_ms = 60000);
    bool reattach_if_new();
    // Closes the DevTools connection (the engine discards no page with a DevTools client attached);
    // `attach` or `reattach` connects again.
    void detach();
    // Evaluates an expression (awaiting a promise) in the page; its JSON value.
    std::optional<Json> evaluate(const std::string& expression, int timeout_ms = 30000);
    // Invokes a command through the page API: {"ok": bool, "value": result or rejection} (as
    // invoke_result makes it).
    Json invoke(const std::string& command, const Json& args = Json::object());
    // Sends a DevTools command; its result.
    std::optional<Json> devtools(const std::string& method, const Json& params, int timeout_ms = 30000);
    // The DevTools events that arrived while commands waited for their results, oldest first
    // (the domains a test enabled); taken, so the next call returns only newer ones.
    std::vector<Json> take_devtools_events();

    bool wait_for_exit(int timeout_ms);
    int exit_code() const;
    bool running() const;
    long long pid() const;
    // Everything written to the standard error stream so far.
    std::string error_output();

private:
    std::unique_ptr<QProcess> process_;
    int port_ = 0;
    int next_id_ = 1;
    std::string stderr_;
    std::unique_ptr<WebSocket> socket_;
    std::string target_;  // the id of the page target connected to
    std::vector<Json> events_;
};

// A page of another origin, served on loopback.
class ForeignSite {
public:
    ForeignSite();
    ~ForeignSite();
    std::string url() const;

private:
    std::unique_ptr<QTcpServer> server_;
};

// Page script that installs `window.__raw`: a second, bare client of the window's web channel
// beside the page's own, for messages the page API would never send. `__raw.ready()` is true once
// the page API has made one call (its message is the template: object, method and key);
// `__raw.call(name, argsText)` sends that call with other arguments and resolves with the answer
// ({now, ok, json} or, for a later answer, {later: true, ok, json}); `__raw.template` is the
// template message.
extern const char* const kRawChannelScript;

// An environment value that removes the variable from the program's environment.
inline const std::string kUnset = "\x01unset";

// Starts `program` with `args` in the sandbox (no remote debugging) and waits for it.
struct Finished {
    bool exited = false;
    int code = -1;
    std::string error_output;
};
// `in_child` runs in the child before the program starts (e.g. to set a resource limit).
Finished run_to_end(const Sandbox& sandbox, const std::vector<std::string>& args,
                    const std::vector<std::pair<std::string, std::string>>& env, int timeout_ms,
                    std::function<void()> in_child = {});

// An HTTP GET on loopback; the body, or nullopt.
std::optional<std::string> http_get(int port, const std::string& path, int timeout_ms);

// A file of the source tree by its path from the top (a page script the browser tests share with
// these); empty when it cannot be read.
std::string read_source_file(const char* relative);

// A page script file the browser tests share with these, which holds one expression (its closing
// semicolon dropped), ready to be called or evaluated; empty when it cannot be read.
std::string read_page_script(const char* relative);

}  // namespace e2e
