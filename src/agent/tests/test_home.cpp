/*
 * Gives agent tests a temporary home folder, a port that refuses connections and a direct way to
 * run registered commands. TempHome sets and clears an environment variable of the whole process,
 * so two of them must not be alive at once. run_command takes the body from agent_command, whose
 * registry is built on first use and then shared, and calls it with a new FakeHost.
 */
#include "test_home.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "agent/commands.h"

namespace norvanta::agent::testing {

TempHome::TempHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "norvanta-agent-XXXXXX").string();
    // mkdtemp replaces the X characters in the string itself, so the real path is known only after
    // this call.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    ::setenv("NORVANTA_HOME", path_.c_str(), 1);
}

TempHome::~TempHome() {
    ::unsetenv("NORVANTA_HOME");
    std::error_code ignored;
    // Without owner rights on the home folder, remove_all could not empty it. The error code
    // overloads keep the destructor from throwing.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void TempHome::write(const std::string& relative, const std::string& content) const {
    std::filesystem::path target = file(relative);
    std::filesystem::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out << content;
}

void TempHome::make_dir(const std::string& relative) const { std::filesystem::create_directories(file(relative)); }

std::uint16_t dead_port() {
    // Bound but never listening, and held for the life of the test process: connections are
    // refused and no other process can take the port meanwhile.
    static const std::uint16_t port = [] {
        // The close-on-exec flag keeps programs started by the tests from inheriting the socket.
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port, which getsockname reads back below.
        address.sin_port = 0;
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        return ntohs(address.sin_port);
    }();
    return port;
}

const CommandEntry& agent_command(const std::string& name) {
    static const CommandRegistry registry = [] {
        CommandRegistry r;
        register_agent_commands(r);
        return r;
    }();
    const CommandEntry* entry = registry.entry(name);
    if (entry == nullptr) throw std::runtime_error("no such command: " + name);
    return *entry;
}

Reply run_command(const std::string& name, const std::string& args_json) {
    const CommandBody* body = &agent_command(name).body;
    // The final false marks the call as carrying JSON arguments, not raw bytes.
    CommandCall call{name, Json::parse(args_json), false};
    FakeHost host;
    return (*body)(call, host);
}

}  // namespace norvanta::agent::testing
