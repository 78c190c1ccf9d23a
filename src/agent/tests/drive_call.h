// Drives a call's exchanges with poll() on the test's thread, as the program's event loop
// drives them with socket notifiers on the GUI thread.
#pragma once

#include <poll.h>

#include <optional>

#include "agent/service_call.h"

namespace norvanta::agent::testing {

inline std::optional<Reply> drive(ServiceCall& call) {
    while (RpcExchange* exchange = call.current()) {
        if (exchange->next() == RpcExchange::Next::Done) {
            call.advance();
            continue;
        }
        const bool read = exchange->next() == RpcExchange::Next::Read;
        pollfd ready{exchange->fd(), static_cast<short>(read ? POLLIN : POLLOUT), 0};
        const int found = ::poll(&ready, 1, static_cast<int>(exchange->limit().count()));
        if (found == 0) exchange->time_out();
        else if (found > 0) exchange->step();
    }
    return call.take_answer();
}

inline std::optional<Reply> drive(ServiceRequest request, ClientTimings timings = {}) {
    ServiceCall call(std::move(request), timings);
    return drive(call);
}

}  // namespace norvanta::agent::testing
