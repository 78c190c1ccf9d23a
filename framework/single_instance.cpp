// The single-instance guard: the first launch listens on user-only local sockets (one in each
// folder a launch may look in); a later launch hands the first it reaches its arguments and ends.
// An instance that begins to quit takes no more launches: a launch from then on waits for its
// process to end (its running lock) and becomes the next instance.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/env.h"
#include "core/json_text.h"
#include "framework/app.h"
#include "framework/modules.h"
#include "framework/profile_folders.h"
#include "framework/single_instance_paths.h"
#include "framework/work_pool.h"

namespace norvanta::framework {

namespace {

constexpr qint64 kMaxMessage = 1 << 20;

constexpr int kHandOverMs = 5000;
// How long a launch waits for an instance that quits to end (its wind-down is bounded well below).
constexpr int kEndingInstanceMs = 20000;
constexpr int kRetryMs = 20;

enum class HandOver {
    NoneListens,
    Taken,
    NotTaken,  // an instance listens but gave no answer in time (it hangs or is stopped)
    Ending,    // the instance quits: it refused the launch or closed its end unanswered
};

using Clock = std::chrono::steady_clock;

int remaining_ms(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// Hands the launch over to a running instance, which confirms it has taken it.
HandOver forward_to_running(const std::string& socket_path, const std::string& message) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return HandOver::NoneListens;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_path.c_str(), sizeof(address.sun_path) - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return HandOver::NoneListens;
    }
    std::size_t sent = 0;
    while (sent < message.size()) {
        ssize_t n = ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += std::size_t(n);
    }
    // Wait for the running instance's answer: "ok" when it has taken the launch, "ending" when
    // it quits. Giving up (closing this end) makes sure it does not act on the launch later.
    std::string answer;
    bool timed_out = false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kHandOverMs);
    pollfd p{fd, POLLIN, 0};
    while (answer.find('\n') == std::string::npos) {
        const int ready = ::poll(&p, 1, remaining_ms(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) timed_out = true;
        if (ready <= 0) break;
        char buffer[16];
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        answer.append(buffer, std::size_t(n));
    }
    ::close(fd);
    if (answer.rfind("ok\n", 0) == 0) return HandOver::Taken;
    // No answer in time from an instance that keeps the connection open: it is not ending.
    if (timed_out && answer.empty()) return HandOver::NotTaken;
    return HandOver::Ending;
}

// Hands the launch to the first instance that listens in one of the folders. While an instance
// quits, asks again until none listens or the deadline passes.
HandOver hand_over_launch(const std::vector<InstancePaths>& folders, const std::string& message,
                          Clock::time_point deadline) {
    for (;;) {
        HandOver result = HandOver::NoneListens;
        for (const auto& paths : folders)
            if ((result = forward_to_running(paths.socket, message)) != HandOver::NoneListens) break;
        if (result != HandOver::Ending || remaining_ms(deadline) == 0) return result;
        ::usleep(kRetryMs * 1000);
    }
}

// Takes the running lock of every folder, waiting until the deadline for an instance that still
// ends to let go of it. The descriptors stay open for the life of the process (the locks go with
// it); false when one was not free in time.
bool take_running_locks(const std::vector<InstancePaths>& folders, Clock::time_point deadline, std::string& why) {
    for (const auto& paths : folders) {
        auto lock = open_running_lock(paths);
        if (!lock) continue;  // no lock file there: no instance holds one to wait for
        for (;;) {
            if (::flock(*lock, LOCK_EX | LOCK_NB) == 0) break;
            if (errno != EWOULDBLOCK && errno != EINTR) break;
            if (errno == EWOULDBLOCK && remaining_ms(deadline) == 0) {
                why = paths.running;
                ::close(*lock);
                return false;
            }
            ::usleep(kRetryMs * 1000);
        }
    }
    return true;
}

// Whether the launch at the other end still waits for its answer (it has not closed its end).
bool launcher_waiting(QLocalSocket& socket) {
    if (socket.state() != QLocalSocket::ConnectedState) return false;
    char byte = 0;
    const ssize_t n = ::recv(int(socket.socketDescriptor()), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR));
}

uid_t peer_uid(qintptr descriptor) {
    ucred cred{};
    socklen_t length = sizeof cred;
    if (getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0) return uid_t(-1);
    return cred.uid;
}

void serve_connection(App& app, QLocalSocket* socket, const SecondLaunchHandler& handler) {
    if (peer_uid(socket->socketDescriptor()) != getuid()) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [&app, socket, buffer, handler] {
        buffer->append(socket->readAll());
        if (buffer->size() > kMaxMessage) {
            socket->abort();
            return;
        }
        qsizetype end = buffer->indexOf('\n');
        if (end < 0) return;
        // Quitting: the launch is to wait for this process to end and open its own window.
        if (quit_requested()) {
            socket->write("ending\n");
            socket->flush();
            socket->disconnectFromServer();
            return;
        }
        // A launch that gave up waiting (this instance was stopped or busy past its bound) has
        // ended as a failed start: what it asked for is dropped.
        if (!launcher_waiting(*socket)) {
            socket->abort();
            return;
        }
        auto message = parse_json(std::string_view(buffer->constData(), std::size_t(end)));
        socket->write("ok\n");
        socket->flush();
        socket->disconnectFromServer();
        if (!message || !message->is_object()) return;
        std::vector<std::string> argv;
        if (auto it = message->find("argv"); it != message->end() && it->is_array())
            for (const auto& arg : *it)
                if (arg.is_string()) argv.push_back(arg.get<std::string>());
        std::string cwd;
        if (auto it = message->find("cwd"); it != message->end() && it->is_string()) cwd = it->get<std::string>();
        auto hand_over = [&app, handler, argv = std::move(argv), cwd = std::move(cwd)] { handler(app, argv, cwd); };
        // Without a thread the handler runs here: it only queues the links and raises the window.
        if (!app.pool().start(hand_over)) hand_over();
    });
}

}  // namespace

Module single_instance_module(SecondLaunchHandler handler) {
    Module m{"single-instance"};
    m.start = [handler](App& app) {
        const std::string identifier = folder_identifier(app.context());
        // Every folder that can hold the lock file (and so a socket) is used; one that cannot
        // (read-only, another owner, open to others) is left out. Without any, the launch cannot
        // tell whether another instance runs: it says so and goes on without the guard.
        std::string reasons;
        std::vector<InstancePaths> usable;
        std::vector<int> locks;
        const std::string data_folder =
            app_data_folder(identifier, env_value("XDG_DATA_HOME"), QDir::homePath().toStdString());
        for (const auto& candidate : instance_path_candidates(identifier, data_folder, env_value("XDG_RUNTIME_DIR"),
                                                              env_value("TMPDIR"), getuid())) {
            auto opened = open_instance_lock(candidate, getuid());
            if (opened) {
                usable.push_back(candidate);
                locks.push_back(*opened);
            } else {
                reasons += (reasons.empty() ? "" : "; ") + opened.error();
            }
        }
        if (usable.empty()) {
            std::fprintf(stderr, "single instance unavailable, running without it: %s\n",
                         reasons.empty() ? "no folder for its socket" : reasons.c_str());
            return true;
        }
        // Launches whose lists differ take the locks they share in one order (by folder), so
        // two at once never wait on each other.
        std::vector<std::size_t> order(usable.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(),
                  [&](std::size_t a, std::size_t b) { return usable[a].dir < usable[b].dir; });
        for (std::size_t i : order) ::flock(locks[i], LOCK_EX);

        Json message = {{"argv", string_list_to_json_value(app.arguments())},
                        {"cwd", QDir::currentPath().toStdString()}};
        const auto deadline = Clock::now() + std::chrono::milliseconds(kEndingInstanceMs);
        HandOver hand_over = hand_over_launch(usable, to_json_text(message) + "\n", deadline);
        if (hand_over == HandOver::NotTaken) {
            // An instance runs but does not answer (it hangs, or it is stopped): this launch can
            // neither hand over nor open a second window.
            std::fprintf(stderr,
                         "启动应用失败: another instance is running but did not take this launch within %d s; "
                         "end it or try again\n",
                         kHandOverMs / 1000);
            std::fflush(nullptr);
            std::_Exit(101);
        }
        // None listens: an instance that quits may still be ending (its wind-down, its profile
        // written out). This launch becomes the instance once that process has ended.
        std::string still_held;
        if (hand_over == HandOver::Ending ||
            (hand_over == HandOver::NoneListens && !take_running_locks(usable, deadline, still_held))) {
            std::fprintf(stderr,
                         "启动应用失败: another instance is quitting and did not end within %d s (%s); "
                         "try again\n",
                         kEndingInstanceMs / 1000, still_held.empty() ? "it still answers" : still_held.c_str());
            std::fflush(nullptr);
            std::_Exit(101);
        }
        const bool keep_running = hand_over == HandOver::NoneListens;
        if (keep_running) {
            std::string refused;
            int listening = 0;
            for (const auto& paths : usable) {
                ::unlink(paths.socket.c_str());  // left over by an instance that ended
                auto* server = new QLocalServer(QCoreApplication::instance());
                server->setSocketOptions(QLocalServer::UserAccessOption);
                if (!server->listen(QString::fromStdString(paths.socket))) {
                    refused +=
                        (refused.empty() ? "" : "; ") + paths.socket + ": " + server->errorString().toStdString();
                    delete server;
                    continue;
                }
                ++listening;
                QObject::connect(server, &QLocalServer::newConnection, server, [&app, server, handler] {
                    while (QLocalSocket* socket = server->nextPendingConnection())
                        serve_connection(app, socket, handler);
                });
                // Once the program quits, no launch connects any more: the next one finds no
                // instance and waits for this process to end.
                app.on_quit([server = QPointer<QLocalServer>(server)] {
                    if (server) server->close();
                });
            }
            if (listening == 0)
                std::fprintf(stderr, "single instance unavailable, running without it: %s\n", refused.c_str());
        }
        for (int lock : locks) {
            ::flock(lock, LOCK_UN);
            ::close(lock);
        }
        return keep_running;
    };
    return m;
}

}  // namespace norvanta::framework
