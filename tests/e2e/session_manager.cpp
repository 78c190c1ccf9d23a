#include "session_manager.h"
// Before the X headers, whose macros (None, Status, Bool...) would reach into these.
#include "harness.h"

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace e2e {

// The protocol's calls all run on the manager's own thread (libICE and libSM are not made
// thread-safe here); the test's thread asks through `asked_save` and `asked_die` and a wake-up
// pipe, and waits for what the thread records.
struct SessionManager::State {
    std::mutex mutex;
    std::condition_variable changed;
    // Recorded by the manager's thread.
    bool registered = false;
    bool save_answered = false;
    bool saved = false;
    // Asked by the test's thread.
    bool asked_save = false;
    bool asked_die = false;

    int listen_count = 0;
    IceListenObj* listeners = nullptr;
    std::string address;
    std::vector<IceConn> connections;
    SmsConn client = nullptr;
    int wake[2] = {-1, -1};
    bool stopping = false;
    std::thread thread;

    void record(bool State::*what, bool value = true) {
        {
            std::lock_guard lock(mutex);
            this->*what = value;
        }
        changed.notify_all();
    }

    bool wait(bool State::*what, int timeout_ms) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(scaled_ms(timeout_ms)), [&] { return this->*what; });
    }

    void run();
};

namespace {

// Every local client is welcome: the sockets are this test's own.
Bool anyone(char*) { return True; }

using State = SessionManager::State;

State* state_of(SmPointer data) { return static_cast<State*>(data); }

Status register_client(SmsConn connection, SmPointer data, char* previous) {
    if (previous) std::free(previous);
    char* id = SmsGenerateClientID(connection);
    if (!id) return 0;
    const Status replied = SmsRegisterClientReply(connection, id);
    std::free(id);
    state_of(data)->client = connection;
    state_of(data)->record(&State::registered);
    return replied;
}

// A real session lets a client that asks talk to the person; nobody is here to answer, so it is let
// at once and its answer taken.
void interact_request(SmsConn connection, SmPointer, int) { SmsInteract(connection); }
void interact_done(SmsConn, SmPointer, Bool) {}
void save_yourself_request(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}
void phase2_request(SmsConn connection, SmPointer) { SmsSaveYourselfPhase2(connection); }

void save_yourself_done(SmsConn, SmPointer data, Bool success) {
    State* state = state_of(data);
    {
        std::lock_guard lock(state->mutex);
        state->saved = success;
        state->save_answered = true;
    }
    state->changed.notify_all();
}

void close_connection(SmsConn connection, SmPointer data, int count, char** reasons) {
    State* state = state_of(data);
    IceConn ice = SmsGetIceConnection(connection);
    SmFreeReasons(count, reasons);
    SmsCleanUp(connection);
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    std::erase(state->connections, ice);
    if (state->client != connection) return;
    state->client = nullptr;
    state->record(&State::registered, false);
}

void set_properties(SmsConn, SmPointer, int count, SmProp** properties) {
    for (int i = 0; i < count; ++i) SmFreeProperty(properties[i]);
    std::free(properties);
}

void delete_properties(SmsConn, SmPointer, int count, char** names) {
    for (int i = 0; i < count; ++i) std::free(names[i]);
    std::free(names);
}

void get_properties(SmsConn connection, SmPointer) { SmsReturnProperties(connection, 0, nullptr); }

Status new_client(SmsConn connection, SmPointer data, unsigned long* mask, SmsCallbacks* callbacks, char**) {
    State* state = state_of(data);
    state->client = connection;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
            SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
            SmsGetPropertiesProcMask;
    callbacks->register_client = {register_client, data};
    callbacks->interact_request = {interact_request, data};
    callbacks->interact_done = {interact_done, data};
    callbacks->save_yourself_request = {save_yourself_request, data};
    callbacks->save_yourself_phase2_request = {phase2_request, data};
    callbacks->save_yourself_done = {save_yourself_done, data};
    callbacks->close_connection = {close_connection, data};
    callbacks->set_properties = {set_properties, data};
    callbacks->delete_properties = {delete_properties, data};
    callbacks->get_properties = {get_properties, data};
    return 1;
}

// A connection whose other end went away without saying so.
void io_error(IceConn) {}

}  // namespace

void SessionManager::State::run() {
    while (true) {
        std::vector<pollfd> watched;
        watched.push_back({wake[0], POLLIN, 0});
        for (int i = 0; i < listen_count; ++i)
            watched.push_back({IceGetListenConnectionNumber(listeners[i]), POLLIN, 0});
        for (IceConn connection : connections) watched.push_back({IceConnectionNumber(connection), POLLIN, 0});
        ::poll(watched.data(), watched.size(), 200);
        if (watched[0].revents & POLLIN) {
            char drained[16];
            while (::read(wake[0], drained, sizeof drained) > 0) {}
        }
        bool save = false, die = false;
        {
            std::lock_guard lock(mutex);
            if (stopping) return;
            save = std::exchange(asked_save, false);
            die = std::exchange(asked_die, false);
        }
        if (save && client) {
            // A logout: shut down, everything saved (global), the person may be asked, not in haste.
            SmsSaveYourself(client, SmSaveGlobal, True, SmInteractStyleAny, False);
            IceFlush(SmsGetIceConnection(client));
        }
        if (die && client) {
            SmsDie(client);
            IceFlush(SmsGetIceConnection(client));
        }
        for (int i = 0; i < listen_count; ++i) {
            if (!(watched[size_t(1 + i)].revents & POLLIN)) continue;
            IceAcceptStatus accepted;
            IceConn connection = IceAcceptConnection(listeners[i], &accepted);
            if (!connection) continue;
            // The connection's set-up runs to its end before anything else.
            IceConnectStatus status = IceConnectPending;
            while ((status = IceConnectionStatus(connection)) == IceConnectPending)
                if (IceProcessMessages(connection, nullptr, nullptr) == IceProcessMessagesIOError) break;
            if (IceConnectionStatus(connection) == IceConnectAccepted) connections.push_back(connection);
            else IceCloseConnection(connection);
        }
        for (size_t i = 0; i < watched.size() - 1 - size_t(listen_count); ++i) {
            const pollfd& seen = watched[1 + size_t(listen_count) + i];
            if (!(seen.revents & (POLLIN | POLLHUP | POLLERR))) continue;
            // `connections` may lose this one inside; find it by its descriptor again.
            for (IceConn connection : std::vector<IceConn>(connections)) {
                if (IceConnectionNumber(connection) != seen.fd) continue;
                // Closed by the client's own goodbye: `close_connection` has let it go already.
                if (IceProcessMessages(connection, nullptr, nullptr) != IceProcessMessagesIOError) continue;
                std::erase(connections, connection);
                if (client && SmsGetIceConnection(client) == connection) {
                    SmsCleanUp(client);
                    client = nullptr;
                    record(&State::registered, false);
                }
                IceSetShutdownNegotiation(connection, False);
                IceCloseConnection(connection);
            }
        }
    }
}

SessionManager::SessionManager() : state_(std::make_unique<State>()) {
    State& state = *state_;
    IceSetIOErrorHandler(io_error);
    char error[256] = {};
    if (!SmsInitialize("norvanta-tests", "1.0", new_client, &state, anyone, sizeof error, error)) return;
    if (!IceListenForConnections(&state.listen_count, &state.listeners, sizeof error, error)) return;
    for (int i = 0; i < state.listen_count; ++i) IceSetHostBasedAuthProc(state.listeners[i], anyone);
    char* ids = IceComposeNetworkIdList(state.listen_count, state.listeners);
    if (!ids) return;
    state.address = ids;
    std::free(ids);
    if (::pipe2(state.wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        state.address.clear();
        return;
    }
    state.thread = std::thread([&state] { state.run(); });
}

SessionManager::~SessionManager() {
    State& state = *state_;
    if (state.thread.joinable()) {
        {
            std::lock_guard lock(state.mutex);
            state.stopping = true;
        }
        (void)!::write(state.wake[1], "x", 1);
        state.thread.join();
    }
    for (IceConn connection : state.connections) {
        IceSetShutdownNegotiation(connection, False);
        IceCloseConnection(connection);
    }
    if (state.listeners) IceFreeListenObjs(state.listen_count, state.listeners);
    for (int fd : state.wake)
        if (fd >= 0) ::close(fd);
}

bool SessionManager::ok() const { return !state_->address.empty() && state_->thread.joinable(); }

std::pair<std::string, std::string> SessionManager::env_entry() const { return {"SESSION_MANAGER", state_->address}; }

bool SessionManager::wait_for_client(int timeout_ms) { return state_->wait(&State::registered, timeout_ms); }

bool SessionManager::save_yourself(std::string* why, int timeout_ms) {
    State& state = *state_;
    {
        std::lock_guard lock(state.mutex);
        if (!state.registered) {
            if (why) *why = "no client registered";
            return false;
        }
        state.save_answered = false;
        state.asked_save = true;
    }
    (void)!::write(state.wake[1], "x", 1);
    if (!state.wait(&State::save_answered, timeout_ms)) {
        if (why) *why = "the client did not answer the request to save";
        return false;
    }
    std::lock_guard lock(state.mutex);
    if (!state.saved && why) *why = "the client answered that it could not save";
    return state.saved;
}

void SessionManager::die() {
    {
        std::lock_guard lock(state_->mutex);
        state_->asked_die = true;
    }
    (void)!::write(state_->wake[1], "x", 1);
}

}  // namespace e2e
