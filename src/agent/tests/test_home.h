// A temporary agent home for one test: NORVANTA_HOME points at it while it lives.
#pragma once

#include "test_support/fake_host.h"

#include <cstdint>
#include <string>

#include "core/command.h"
#include "state/app_state.h"

namespace norvanta::agent::testing {

class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& relative) const { return path_ + "/" + relative; }
    // Writes a file below the home, creating its folders.
    void write(const std::string& relative, const std::string& content) const;
    void make_dir(const std::string& relative) const;

private:
    std::string path_;
};

// A port on 127.0.0.1 where nothing listens.
std::uint16_t dead_port();

using testing_support::FakeHost;

// The registered agent command of that name (throws for an unknown one).
const CommandEntry& agent_command(const std::string& name);

// Runs one registered agent command with the JSON arguments.
Reply run_command(const std::string& name, const std::string& args_json = "{}");

}  // namespace norvanta::agent::testing
