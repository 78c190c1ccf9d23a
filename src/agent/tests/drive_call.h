// Drives a call's exchanges with poll() on the test's thread (as the blocking client runs one),
// where the program's event loop steps them with socket notifiers on the GUI thread.
#pragma once

#include <optional>

#include "agent/service_call.h"

namespace norvanta::agent::testing {

// The first exchange under way (the probe, while there is one) is run to its end each time.
inline std::optional<Reply> drive(ServiceCall& call) {
    while (!call.ended()) {
        run_to_end(*call.current().front());
        call.advance();
    }
    return call.take_answer();
}

inline std::optional<Reply> drive(ServiceRequest request, ClientTimings timings = {}) {
    ServiceCall call(std::move(request), timings);
    return drive(call);
}

}  // namespace norvanta::agent::testing
