// A session manager of the test's own (the X session management protocol, libSM's manager side):
// the program started with its address in SESSION_MANAGER registers with it as with a desktop's
// session, and the test ends the session as a logout does: every client is asked to save itself
// (SaveYourself, shutting down, global, interaction allowed), and once it says it has saved, it is
// told to end (Die). Use:
//   SessionManager session_;
//   ASSERT_TRUE(session_.ok());
//   ASSERT_TRUE(launch({{}, {session_.env_entry()}}));
//   ASSERT_TRUE(session_.wait_for_client());
//   ASSERT_TRUE(session_.save_yourself());                    // saved
//   session_.die();                                           // then told to end
#pragma once

#include <memory>
#include <string>
#include <utility>

namespace e2e {

class SessionManager {
public:
    // Listens on the local transports (its own sockets under /tmp/.ICE-unix).
    SessionManager();
    ~SessionManager();
    SessionManager(const SessionManager&) = delete;
    SessionManager& operator=(const SessionManager&) = delete;

    // It listens.
    bool ok() const;
    // The program's SESSION_MANAGER.
    std::pair<std::string, std::string> env_entry() const;

    // Waits (stretched by the machine's load) until a client has registered.
    bool wait_for_client(int timeout_ms = 60000);

    // The first half of a logout: asks the registered client to save itself (shutting down) and
    // waits for its answer. True when it answered that it saved; `why` says what went wrong
    // otherwise. What the client keeps must be stored by then: a desktop ends the session (and
    // with it the display) once every client has answered.
    bool save_yourself(std::string* why = nullptr, int timeout_ms = 60000);
    // The second half: tells the client to end.
    void die();

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace e2e
