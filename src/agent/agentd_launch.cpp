/*
 * Locates the agent script and starts it under Node.js as a process that can outlive its launcher.
 * The running executable's folder leads to the script path, and the spawn takes that path together
 * with the Node.js executable. It forks twice and learns through a pipe whether the exec worked,
 * so success means only that the program was started, not that the service answers.
 */
#include "agent/agentd_launch.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "agent/fs_util.h"
#include "agent/home.h"

#ifndef NORVANTA_AGENTD_DEV_ANCHOR
#define NORVANTA_AGENTD_DEV_ANCHOR "/nonexistent/src"
#endif

namespace norvanta::agent {
namespace {

// The parent folder of a path ("/a/b" -> "/a", "b" -> ""), none for "/" and "".
std::optional<std::string> parent_of(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // Trailing slashes are gone by now, so "/a/b/" gives "/a" and "//" gives none.
    if (path.empty() || path == "/") return std::nullopt;
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    if (slash == 0) return std::string("/");
    return path.substr(0, slash);
}

}  // namespace

std::string os_error_text(int error_number) {
    return std::system_category().message(error_number) + " (os error " + std::to_string(error_number) + ")";
}

std::optional<std::string> current_executable_dir() {
    std::vector<char> buffer(4096);
    ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink adds no terminator and cuts a long path silently, so a length equal to the
    // 4096-byte buffer counts as possibly cut; the longest accepted path has 4095 bytes.
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return std::nullopt;
    return parent_of(std::string(buffer.data(), static_cast<std::size_t>(length)));
}

Result<std::string> find_agentd_script(const std::optional<std::string>& exe_dir) {
    if (exe_dir) {
        std::vector<std::string> candidates{join_path(join_path(*exe_dir, "resources"), "cli")};
        if (auto parent = parent_of(*exe_dir)) candidates.push_back(join_path(join_path(*parent, "Resources"), "cli"));
        candidates.push_back(join_path(*exe_dir, "cli"));
        for (const auto& folder : candidates) {
            if (!path_exists(folder)) continue;
            std::string script = join_path(folder, kAgentdScriptName);
            if (path_exists(script)) return script;
            break;  // only the first existing folder counts
        }
    }
    // Reached when no candidate folder exists or the first existing one lacks the script. The
    // default anchor "/nonexistent/src" gives "/nonexistent/agentd/norvanta-agentd.mjs", whose
    // existence is not checked.
    auto root = parent_of(NORVANTA_AGENTD_DEV_ANCHOR);
    if (!root) return fail("agentd_script_parent_missing");
    return join_path(join_path(*root, "agentd"), kAgentdScriptName);
}

std::string agentd_node_executable() {
    if (auto path = unicode_env("NORVANTA_NODE_PATH")) return *path;
    return "node";
}

Status spawn_detached(const std::string& executable, const std::string& script) {
    int report[2];
    // Close-on-exec makes success visible: a working exec closes the last write end, and the
    // parent reads end of file.
    if (::pipe2(report, O_CLOEXEC) != 0) return fail(os_error_text(errno));
    // Everything the children need is prepared before fork: after it only async-signal-safe
    // calls are made.
    std::string exe_copy = executable;
    std::string script_copy = script;
    char* argv[] = {exe_copy.data(), script_copy.data(), nullptr};

    pid_t child = ::fork();
    if (child < 0) {
        int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        return fail(os_error_text(error));
    }
    if (child == 0) {
        ::close(report[0]);
        ::setsid();
        // The second fork lets the middle process exit at once, so the parent's waitpid returns
        // soon and the orphaned grandchild is reaped by another process.
        pid_t grandchild = ::fork();
        if (grandchild < 0) {
            int error = errno;
            (void)!::write(report[1], &error, sizeof error);
            ::_exit(1);
        }
        if (grandchild > 0) ::_exit(0);
        // The signal mask and ignored signals survive exec; without this reset the service would
        // inherit them, including the ignored SIGPIPE that register_agent_commands sets.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
#ifdef SYS_close_range
        ::syscall(SYS_close_range, 3U, ~0U, 4U /* CLOSE_RANGE_CLOEXEC */);
#endif
        ::execvp(argv[0], argv);
        int error = errno;
        (void)!::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    int error = 0;
    ssize_t got = 0;
    do {
        got = ::read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    // A whole int is the errno of the second fork or of the exec; zero bytes mean the exec
    // succeeded.
    if (got == static_cast<ssize_t>(sizeof error)) return fail(os_error_text(error));
    return ok_status();
}

}  // namespace norvanta::agent
