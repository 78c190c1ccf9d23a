/*
 * Runs the real program in a throwaway home folder and drives its page through the engine's
 * debugging port. A Sandbox makes the folders, environment_for points the child process at them,
 * and Program starts it on a free port. attach then finds the page with http_get and opens the
 * WebSocket that devtools, evaluate and invoke share. Polling waits go through pump_until, which
 * keeps Qt's events flowing, and wait_until first stretches the limit by the machine's load. A
 * Sandbox must outlive its Program, since its destructor reports processes still running from its
 * folder as test failures.
 */
#include "harness.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "processes.h"

namespace e2e {

void ensure_qt() {
    if (QCoreApplication::instance()) return;
    // QCoreApplication keeps references to argc and argv, so they must live as long as it does;
    // locals would dangle after the first call.
    static int argc = 1;
    static char name[] = "e2e_tests";
    static char* argv[] = {name, nullptr};
    // Kept for the whole process: its bus connection must outlive every test.
    new QCoreApplication(argc, argv);
}

// The factor for every stretched wait. A positive value in the environment variable is taken as it
// is, without the clamp; zero or text that is no number falls through to the load. A load of 8 on
// 4 processors gives 1 + 8/4 = 3, and a load of 80 gives 21, cut to 10.
double time_scale() {
    if (const char* fixed = std::getenv("NORVANTA_TEST_TIME_SCALE"); fixed && *fixed) {
        const double value = std::atof(fixed);
        if (value > 0) return value;
    }
    double load = 0;
    if (getloadavg(&load, 1) != 1) return 1;
    // hardware_concurrency may return 0 when the count is unknown, which would make the division
    // below meaningless.
    const double processors = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp(1 + load / processors, 1.0, 10.0);
}

// The product is formed and capped as a double, because a large limit times the factor could
// overflow an int.
int scaled_ms(int ms) { return int(std::min(double(ms) * time_scale(), double(INT_MAX))); }

namespace {

// Handles the events that come in the next `ms` milliseconds, asleep between them. Looking for
// events every 5 ms instead kept this process busy for about a hundredth of a test's time while it
// waited, more on a loaded machine (a two-minute axe-core walk: 2.2 processor-seconds against 1.5
// now, and 8 of its 74 beside a full ./test). A thread without an event loop looks every 5 ms.
void handle_events_for(int ms) {
    QElapsedTimer slept;
    slept.start();
    if (!QAbstractEventDispatcher::instance()) {
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        } while (slept.elapsed() < ms);
        return;
    }
    // WaitForMoreEvents sleeps until some event comes, so without this timer a quiet process would
    // sleep past `ms`. The elapsed check ends the loop when other events keep arriving.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(ms);
    while (wake.isActive() && slept.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Pumps events until `done` is true or `timeout_ms` passed, as it stands. It looks again soon at
// first and then less often, up to every 100 ms, as a browser driver's waits do: most checks ask the
// window's page through the debugging port, and a long wait that asked every few milliseconds kept
// the program, its page and this process busy for nothing.
bool pump_until(const std::function<bool()>& done, int timeout_ms) {
    QElapsedTimer timer;
    timer.start();
    int gap = 10;
    while (!done()) {
        // One last look after the limit, so a condition that came true during the final pause
        // still counts. The pauses run 10, 20, 40, 80 and then 100 ms.
        if (timer.elapsed() > timeout_ms) return done();
        handle_events_for(gap);
        gap = std::min(gap * 2, 100);
    }
    return true;
}

}  // namespace

// The factor is read once, at the start of the wait. Code whose limit is already scaled calls
// pump_until directly, or it would be stretched twice.
bool wait_until(const std::function<bool()>& done, int timeout_ms) { return pump_until(done, scaled_ms(timeout_ms)); }

// Port 0 lets the system choose. The listener closes on return, which leaves the number for the
// program to bind.
int free_port() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

Sandbox::Sandbox() {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // literal.
    char pattern[] = "/tmp/norvanta-e2e-XXXXXX";
    root = mkdtemp(pattern);
    QDir().mkpath(QString::fromStdString(home()));
    mkdir(runtime().c_str(), 0700);
}

namespace {

// The local agent service runs detached in a session of its own and stays when the program ends;
// it and what it started (below it, or in its session) may outlive a test.
bool started_by_agent_service(const ProcessEntry& entry, const std::vector<ProcessEntry>& all) {
    for (const ProcessEntry& service : all) {
        if (service.command.find("norvanta-agentd.mjs") == std::string::npos) continue;
        // The session test also finds a process whose parent has ended: it has a new parent by
        // then, and the walk down from the service no longer reaches it.
        if (entry.pid == service.pid || entry.session == service.pid) return true;
        for (const ProcessEntry& below : descendants_of(service.pid, all))
            if (below.pid == entry.pid) return true;
    }
    return false;
}

}  // namespace

Sandbox::~Sandbox() {
    const pid_t self = ::getpid();
    const auto all = list_processes();
    // `left` holds everything to be ended, `leaked` the part that counts as a failure. What the
    // agent service started is in `left` alone, since it may outlive the program.
    std::vector<ProcessEntry> left, leaked;
    for (const ProcessEntry& entry : all) {
        if (entry.pid == self || !is_running(entry.pid) || !environment_points_into(entry.pid, root)) continue;
        left.push_back(entry);
        if (!started_by_agent_service(entry, all)) leaked.push_back(entry);
    }
    // What the program started ends with it: its helpers may take a moment after the program is
    // gone, anything still running then is a process the program should have ended and did not.
    pump_until(
        [&] {
            return std::none_of(leaked.begin(), leaked.end(), [](const ProcessEntry& e) { return is_running(e.pid); });
        },
        scaled_ms(5000));
    for (const ProcessEntry& entry : leaked)
        if (is_running(entry.pid))
            ADD_FAILURE() << "process " << entry.pid << " left running from " << root << ": " << entry.command;
    // All are asked to end first, so they shut down side by side while the next loop waits for
    // each in turn. SIGKILL follows after 10 s, and the last wait keeps the folder from being
    // removed under a process that still writes to it.
    for (const ProcessEntry& entry : left) ::kill(entry.pid, SIGTERM);
    for (const ProcessEntry& entry : left)
        if (!pump_until([pid = entry.pid] { return !is_running(pid); }, 10000)) ::kill(entry.pid, SIGKILL);
    for (const ProcessEntry& entry : left) pump_until([pid = entry.pid] { return !is_running(pid); }, 5000);
    QDir(QString::fromStdString(root)).removeRecursively();
}

void use_own_agent_port(const Sandbox& sandbox) {
    const std::string folder = sandbox.home() + "/.norvanta";
    mkdir(folder.c_str(), 0700);
    // Replaces any config.json already there. With port 40001 the file holds {"daemon": {"port":
    // 40001}}.
    QFile file(QString::fromStdString(folder + "/config.json"));
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray::fromStdString(norvanta::to_json_text(Json{{"daemon", {{"port", free_port()}}}})));
}

// ---- WebSocket ----

// The text frames of one WebSocket connection (client side, unfragmented messages).
class WebSocket {
public:
    bool open(const std::string& url, int timeout_ms);
    void close();
    bool send_text(const std::string& text);
    // The next message, waiting `timeout_ms` as given (not stretched: the caller's budget).
    std::optional<std::string> receive(int timeout_ms);

private:
    QTcpSocket socket_;
    // Bytes received but not yet used. Between calls it may hold part of a frame or several whole
    // ones.
    QByteArray buffer_;
};

// Connects and makes the upgrade handshake. The connect takes `timeout_ms` as given while the wait
// for the answer is stretched, so the two together can last longer than the limit.
bool WebSocket::open(const std::string& url_text, int timeout_ms) {
    QUrl url(QString::fromStdString(url_text));
    socket_.connectToHost(url.host(), quint16(url.port(80)));
    if (!socket_.waitForConnected(timeout_ms)) return false;
    QByteArray key = QByteArray::number(QRandomGenerator::global()->generate64()).toBase64();
    QByteArray request = "GET " + url.path(QUrl::FullyEncoded).toUtf8() + " HTTP/1.1\r\nHost: " + url.host().toUtf8() +
                         ":" + QByteArray::number(url.port(80)) +
                         "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
                         "\r\nSec-WebSocket-Version: 13\r\n\r\n";
    socket_.write(request);
    socket_.flush();
    bool ok = wait_until(
        [&] {
            socket_.waitForReadyRead(5);
            buffer_.append(socket_.readAll());
            return buffer_.contains("\r\n\r\n");
        },
        timeout_ms);
    if (!ok || !buffer_.startsWith("HTTP/1.1 101")) return false;
    // The first frames may arrive together with the answer, so just the header is cut and the rest
    // stays for receive.
    buffer_.remove(0, buffer_.indexOf("\r\n\r\n") + 4);
    return true;
}

// Drops the connection at once, without a closing frame. The buffer must go too, or a leftover
// piece of a frame would be read as the start of the next connection's answer.
void WebSocket::close() {
    socket_.abort();
    buffer_.clear();
}

// Sends one masked text frame, as the protocol demands of a client. The length has three forms: up
// to 125 it sits in the second byte, up to 65535 in two more bytes after the marker 126, and
// beyond that in eight after 127. A text of 300 bytes gives 126, then 0x01 and 0x2C.
bool WebSocket::send_text(const std::string& text) {
    QByteArray frame;
    frame.append(char(0x81));
    const quint64 n = text.size();
    if (n < 126) {
        frame.append(char(0x80 | n));
    } else if (n < 65536) {
        frame.append(char(0x80 | 126));
        frame.append(char(n >> 8));
        frame.append(char(n & 0xFF));
    } else {
        frame.append(char(0x80 | 127));
        for (int i = 7; i >= 0; --i) frame.append(char((n >> (8 * i)) & 0xFF));
    }
    quint32 mask = QRandomGenerator::global()->generate();
    char m[4] = {char(mask >> 24), char(mask >> 16), char(mask >> 8), char(mask)};
    frame.append(m, 4);
    for (quint64 i = 0; i < n; ++i) frame.append(char(text[i] ^ m[i % 4]));
    socket_.write(frame);
    // flush returns false when it had nothing to write, so an empty write queue counts as sent
    // too.
    return socket_.flush() || socket_.bytesToWrite() == 0;
}

// Joins frames until one carries the final bit and returns their text. A frame that has not fully
// arrived stays in the buffer, also across calls, and frames that are neither text nor
// continuation are dropped.
std::optional<std::string> WebSocket::receive(int timeout_ms) {
    std::string message;
    bool complete = false;
    bool ok = pump_until(
        [&] {
            socket_.waitForReadyRead(5);
            buffer_.append(socket_.readAll());
            while (true) {
                if (buffer_.size() < 2) return false;
                const auto b0 = quint8(buffer_[0]), b1 = quint8(buffer_[1]);
                quint64 length = b1 & 0x7F;
                int offset = 2;
                if (length == 126) {
                    if (buffer_.size() < 4) return false;
                    length = (quint64(quint8(buffer_[2])) << 8) | quint8(buffer_[3]);
                    offset = 4;
                } else if (length == 127) {
                    if (buffer_.size() < 10) return false;
                    length = 0;
                    for (int i = 0; i < 8; ++i) length = (length << 8) | quint8(buffer_[2 + i]);
                    offset = 10;
                }
                // Frames from a server carry no mask, so the payload starts right after the
                // length. With the bytes 126, 0x01, 0x2C the length is 300 and the offset 4, so
                // 304 bytes must be there.
                if (quint64(buffer_.size()) < offset + length) return false;
                const int opcode = b0 & 0x0F;
                if (opcode == 0x1 || opcode == 0x0) message.append(buffer_.constData() + offset, length);
                // Just this frame is removed; a following message that has already arrived waits
                // for the next call.
                buffer_.remove(0, offset + qsizetype(length));
                if ((opcode == 0x1 || opcode == 0x0) && (b0 & 0x80)) {
                    complete = true;
                    return true;
                }
            }
        },
        timeout_ms);
    if (!ok || !complete) return std::nullopt;
    return message;
}

// ---- program ----

namespace {

// Builds on the test's own environment and applies `env` last, so a caller can replace or, with
// kUnset, remove what is set here. A caller that passes its own QTWEBENGINE_CHROMIUM_FLAGS thereby
// replaces the host rule as well.
QProcessEnvironment environment_for(const Sandbox& sandbox,
                                    const std::vector<std::pair<std::string, std::string>>& env) {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("HOME", QString::fromStdString(sandbox.home()));
    e.insert("XDG_RUNTIME_DIR", QString::fromStdString(sandbox.runtime()));
    // The program's fallback folders (its single-instance socket among them) stay in the sandbox.
    const std::string temp = sandbox.root + "/tmp";
    ::mkdir(temp.c_str(), 0700);
    e.insert("TMPDIR", QString::fromStdString(temp));
    e.insert("XDG_DATA_HOME", QString::fromStdString(sandbox.home() + "/.local/share"));
    e.insert("XDG_CONFIG_HOME", QString::fromStdString(sandbox.home() + "/.config"));
    e.insert("XDG_CACHE_HOME", QString::fromStdString(sandbox.home() + "/.cache"));
    // Values inherited from the shell that runs the tests would change the program's behaviour;
    // Program adds the debugging address back through `env`.
    e.remove("NORVANTA_LOG");
    e.remove("QTWEBENGINE_REMOTE_DEBUGGING");
    // The engine refuses its sandbox when run by root (as in containers).
    if (geteuid() == 0) e.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The virtual display has no graphics hardware: its OpenGL is drawn by the processor, which
    // took half of a case's processor time. The window's scene is drawn in software instead, as
    // on a machine without graphics acceleration (the page itself renders the same way); a run
    // that names a scene backend of its own keeps it.
    if (!e.contains("QT_QUICK_BACKEND")) e.insert("QT_QUICK_BACKEND", "software");
    // The tests never reach outside hosts (the pages link web fonts): every host name but
    // loopback resolves to nothing. The engine reads the quoted value as one argument.
    QString flags = e.value("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.isEmpty()) flags += ' ';
    flags += "--host-resolver-rules=\"MAP * ~NOTFOUND, EXCLUDE localhost, EXCLUDE *.localhost, EXCLUDE 127.0.0.1\"";
    e.insert("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    for (const auto& [name, value] : env) {
        if (value == kUnset) e.remove(QString::fromStdString(name));
        else e.insert(QString::fromStdString(name), QString::fromStdString(value));
    }
    return e;
}

QStringList arguments(const std::vector<std::string>& args) {
    QStringList list;
    for (const auto& a : args) list << QString::fromStdString(a);
    return list;
}

}  // namespace

// A file that cannot be opened gives the same empty string as an empty file.
std::string read_source_file(const char* relative) {
    QFile file(QStringLiteral(NORVANTA_SOURCE_DIR "/") + QString::fromUtf8(relative));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

// Cuts closing blanks and semicolons so the script can stand inside a larger expression: "(() =>
// 1)();" followed by a newline becomes "(() => 1)()".
std::string read_page_script(const char* relative) {
    const std::string text = read_source_file(relative);
    const auto last = text.find_last_not_of(" \t\n;");
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

// Asks the server to close the connection and takes that as the end of the body, so no length is
// parsed. The status is not looked at either: callers judge the body. Without a complete header
// the result is null.
std::optional<std::string> http_get(int port, const std::string& path, int timeout_ms) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    if (!socket.waitForConnected(1000)) return std::nullopt;
    socket.write(QByteArray::fromStdString("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                           "\r\nConnection: close\r\n\r\n"));
    socket.flush();
    QByteArray data;
    wait_until(
        [&] {
            socket.waitForReadyRead(5);
            data.append(socket.readAll());
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        timeout_ms);
    data.append(socket.readAll());
    auto split = data.indexOf("\r\n\r\n");
    if (split < 0) return std::nullopt;
    return data.mid(split + 4).toStdString();
}

Program::Program(const Sandbox& sandbox, Options options)
    : process_(std::make_unique<QProcess>()), socket_(std::make_unique<WebSocket>()) {
    ensure_qt();
    std::vector<std::pair<std::string, std::string>> env = options.env;
    if (options.remote_debugging) {
        port_ = free_port();
        // Added after the caller's pairs, so this address wins over one given in the options.
        env.emplace_back("QTWEBENGINE_REMOTE_DEBUGGING", "127.0.0.1:" + std::to_string(port_));
    }
    process_->setProcessEnvironment(environment_for(sandbox, env));
    process_->setProgram(QStringLiteral(NORVANTA_PROGRAM));
    process_->setArguments(arguments(options.args));
    process_->start();
    // The outcome is not reported here; a program that did not start shows as not running, and
    // attach then returns false.
    process_->waitForStarted(10000);
}

// Asks the program to end before killing it, which gives it the chance to end its helpers, and
// waits so that the Sandbox's destructor does not find it still running.
Program::~Program() {
    if (running()) {
        process_->terminate();
        if (!process_->waitForFinished(5000)) {
            process_->kill();
            process_->waitForFinished(5000);
        }
    }
}

int Program::exit_code() const { return process_->exitCode(); }

bool Program::running() const { return process_->state() != QProcess::NotRunning; }

long long Program::pid() const { return process_->processId(); }

// Reading empties the process's buffer, so the text is collected in stderr_ and each call returns
// all of it so far. The closing note, such as "[program ended: status 0]", is added once, however
// often this is called.
std::string Program::error_output() {
    stderr_ += process_->readAllStandardError().toStdString();
    if (!running() && stderr_.find("[program ended") == std::string::npos)
        stderr_ += "[program ended: status " + std::to_string(process_->exitCode()) +
                   (process_->exitStatus() == QProcess::CrashExit ? ", crashed" : "") + "]";
    return stderr_;
}

bool Program::attach(int timeout_ms) {
    std::string ws_url;
    bool found = wait_until(
        [&] {
            error_output();
            // Ends the wait early when the program is gone; ws_url is then still empty, which the
            // check after the wait turns into a failure.
            if (!running()) return true;
            auto body = http_get(port_, "/json/list", 2000);
            if (!body) return false;
            auto list = norvanta::parse_json(*body);
            if (!list || !list->is_array()) return false;
            for (const auto& target : *list) {
                // `rfind(..., 0) == 0` tests for a prefix: just a page of the program's own scheme
                // is taken.
                if (target.value("type", "") == "page" && target.value("url", "").rfind("norvanta-app://", 0) == 0) {
                    ws_url = target.value("webSocketDebuggerUrl", "");
                    target_ = target.value("id", "");
                    return !ws_url.empty();
                }
            }
            return false;
        },
        timeout_ms);
    if (!found || ws_url.empty()) {
        stderr_ += "[no page target found]";
        return false;
    }
    if (!socket_->open(ws_url, 10000)) {
        stderr_ += "[cannot open " + ws_url + "]";
        return false;
    }
    // The page API is in place once the document exists.
    return wait_until(
        [&] {
            // While the document is still being replaced, evaluate may give null or false; both
            // mean another look.
            auto ready = evaluate("typeof window.__NORVANTA__ === 'object' && document.readyState !== 'loading'", 5000);
            return ready && ready->is_boolean() && ready->get<bool>();
        },
        timeout_ms);
}

bool Program::reattach_if_new() {
    auto body = http_get(port_, "/json/list", 2000);
    auto list = body ? norvanta::parse_json(*body) : std::nullopt;
    if (!list || !list->is_array()) return false;
    std::vector<Json> pages;
    for (const auto& target : *list)
        if (target.value("type", "") == "page") pages.push_back(target);
    // While the old and the new page are both listed the choice is unclear, so this waits for a
    // single page with an id other than the attached one.
    if (pages.size() != 1 || pages[0].value("id", "") == target_) return false;
    const std::string ws_url = pages[0].value("webSocketDebuggerUrl", "");
    if (ws_url.empty()) return false;
    socket_->close();
    // Events collected so far belong to the old page. target_ changes after the open succeeds, so
    // a failed open is tried again at the next call.
    events_.clear();
    if (!socket_->open(ws_url, 10000)) return false;
    target_ = pages[0].value("id", "");
    return true;
}

// target_ is kept, so a later reattach accepts a different page and not the one just left.
void Program::detach() {
    socket_->close();
    events_.clear();
}

bool Program::reattach(int timeout_ms) {
    // A program that has ended stops the wait at once, and the second test of running() makes that
    // a failure.
    return wait_until([&] { return !running() || reattach_if_new(); }, timeout_ms) && running();
}

// Sends one command and reads messages until the answer with its id comes. Events met on the way
// are kept for take_devtools_events; a late answer to an earlier call that timed out matches no id
// and is dropped. A failed send, an error answer and a timeout all give null.
std::optional<Json> Program::devtools(const std::string& method, const Json& params, int timeout_ms) {
    const int id = next_id_++;
    timeout_ms = scaled_ms(timeout_ms);
    if (!socket_->send_text(norvanta::to_json_text(Json{{"id", id}, {"method", method}, {"params", params}})))
        return std::nullopt;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeout_ms) {
        // Each read gets what is left of the total, already stretched above, so a stream of events
        // cannot prolong the call.
        auto text = socket_->receive(int(timeout_ms - timer.elapsed()));
        if (!text) return std::nullopt;
        auto message = norvanta::parse_json(*text);
        if (!message) continue;
        if (message->value("id", -1) == id) {
            if (message->contains("error")) return std::nullopt;
            return (*message)["result"];
        }
        if (message->contains("method")) events_.push_back(std::move(*message));
    }
    return std::nullopt;
}

// Leaves the list empty, so each event is handed out once.
std::vector<Json> Program::take_devtools_events() { return std::exchange(events_, {}); }

std::optional<Json> Program::evaluate(const std::string& expression, int timeout_ms) {
    auto result =
        devtools("Runtime.evaluate", Json{{"expression", expression}, {"awaitPromise", true}, {"returnByValue", true}},
                 timeout_ms);
    if (!result || result->contains("exceptionDetails")) return std::nullopt;
    const Json& value = (*result)["result"];
    // An expression that yields undefined has no "value" in the answer and becomes JSON null,
    // whereas one that throws gives an empty optional above.
    return value.contains("value") ? value["value"] : Json(nullptr);
}

Json Program::invoke(const std::string& command, const Json& args) {
    // Command and arguments go in as JSON text, which quotes and escapes them for the script. A
    // rejection is turned into {ok: false} because evaluate would lose its value, and undefined
    // becomes null because JSON would drop the key.
    std::string expression =
        "window.__NORVANTA__.core.invoke(" + norvanta::to_json_text(Json(command)) + ", " +
        norvanta::to_json_text(args) +
        ").then(v => ({ok: true, value: v === undefined ? null : v}), e => ({ok: false, value: e}))";
    auto value = evaluate(expression);
    return value ? *value : Json{{"ok", false}, {"value", "evaluation failed"}};
}

bool Program::wait_for_exit(int timeout_ms) {
    bool ended = wait_until([&] { return !running(); }, timeout_ms);
    // Collects the last output and the closing note, also when the wait ran out.
    error_output();
    return ended;
}

Finished run_to_end(const Sandbox& sandbox, const std::vector<std::string>& args,
                    const std::vector<std::pair<std::string, std::string>>& env, int timeout_ms,
                    std::function<void()> in_child) {
    ensure_qt();
    QProcess process;
    // The function runs in the child between fork and exec, so it should keep to calls that are
    // allowed there and not allocate or take locks.
    if (in_child) process.setChildProcessModifier(in_child);
    process.setProcessEnvironment(environment_for(sandbox, env));
    process.setProgram(QStringLiteral(NORVANTA_PROGRAM));
    process.setArguments(arguments(args));
    process.start();
    Finished finished;
    // The wait handles events, which lets QProcess notice the end and keep emptying the output
    // pipes, so a talkative program does not block on a full one.
    finished.exited = wait_until([&] { return process.state() == QProcess::NotRunning; }, timeout_ms);
    if (!finished.exited) {
        process.kill();
        process.waitForFinished(5000);
    }
    // A crash, or the kill after a timeout, gives -1; `exited` tells the two apart.
    finished.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    finished.error_output = process.readAllStandardError().toStdString();
    return finished;
}

// The answers are sent from event handlers on this thread, so a page loads while the test handles
// events, as wait_until does, and not while it blocks.
ForeignSite::ForeignSite() : server_(std::make_unique<QTcpServer>()) {
    ensure_qt();
    server_->listen(QHostAddress::LocalHost, 0);
    QTcpServer* server = server_.get();
    QObject::connect(server, &QTcpServer::newConnection, server, [server] {
        // One signal may stand for several connections, so all pending ones are taken.
        while (QTcpSocket* socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                socket->readAll();
                socket->write(
                    "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n"
                    "<!doctype html><html><body>elsewhere</body></html>");
                // Closes after the written bytes have gone out. The socket is deleted later, from
                // the event loop, because it is still inside its own signal when it disconnects.
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

ForeignSite::~ForeignSite() = default;

std::string ForeignSite::url() const {
    return "http://127.0.0.1:" + std::to_string(server_->serverPort()) + "/page.html";
}

// Lets a test send its own calls over the page's channel. It gives false until the transport
// exists, and ready() stays false until the page has sent a call of type 6 with four arguments,
// which serves as the template. `call` replaces all but the first argument and numbers from
// 1000000000, apart from the page's low ids. An answer whose data has `now` true resolves it;
// otherwise it waits for a type 1 message whose first argument is the id. Messages for other ids
// go to the handler the page had set, so that handler must be in place first.
const char* const kRawChannelScript = R"JS(
(() => {
  if (window.__raw) return true;
  const t = window.qt && window.qt.webChannelTransport;
  if (!t) return false;
  const send = t.send.bind(t);
  const waiting = new Map();
  let template = null;
  let next = 1000000000;
  t.send = (text) => {
    try {
      const m = JSON.parse(text);
      if (!template && m.type === 6 && Array.isArray(m.args) && m.args.length === 4) template = m;
    } catch (_) {}
    send(text);
  };
  const pageHandler = t.onmessage;
  t.onmessage = (message) => {
    let m = null;
    try { m = JSON.parse(message.data); } catch (_) {}
    if (m && m.type === 10 && waiting.has(m.id)) {
      const done = waiting.get(m.id);
      if (m.data && m.data.now === true) { waiting.delete(m.id); done(m.data); }
      return;
    }
    if (m && m.type === 1 && Array.isArray(m.args) && waiting.has(m.args[0])) {
      const done = waiting.get(m.args[0]);
      waiting.delete(m.args[0]);
      done({ later: true, ok: m.args[1], json: m.args[2] });
      return;
    }
    if (pageHandler) pageHandler.call(t, message);
  };
  window.__raw = {
    ready: () => template !== null,
    get template() { return template; },
    call: (name, text) => new Promise((resolve) => {
      const id = next++;
      waiting.set(id, resolve);
      send(JSON.stringify(Object.assign({}, template, { args: [template.args[0], name, text, id], id })));
    }),
  };
  return true;
})()
)JS";

}  // namespace e2e
