// Requests to the local agent service sent from the GUI thread's event loop: each wait on the
// socket is a notifier, so no thread is held while the service works and a page call pays no
// hand-over to a worker and back. Bytes, checks, time limits and error texts are the blocking
// client's.
#pragma once

#include <functional>

#include "core/command.h"

namespace norvanta {

// Sends `request` and gives its reply to `answer`, on the GUI thread (at once when the request
// fails before anything is sent). When the request needs a running service and the probe finds
// none healthy, the request goes to `start_and_send` instead: starting a service waits, which
// only a worker may do.
void send_service_request(ServiceRequest request, std::function<void(Reply)> answer,
                          std::function<void(ServiceRequest)> start_and_send);

}  // namespace norvanta
