// The page's requests, made natively: their exchanges (http_exchange.h) and the cookie jar, the requests
// held for the page until it reads their answers, and the bounds on what is held. Every URL
// (and every redirect target) is checked against the HTTP scope before anything is sent.
// What is held for the page is let go once the page that asked is gone. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/module.h"

namespace norvanta::framework {

class App;
struct FetchState;

std::shared_ptr<FetchState> make_fetch_state();

// Ties the requests to the app. Once the event loop runs and the app's set-up is done, the
// cookie jar takes the stored cookies, before the window's page can ask for anything (a
// request made earlier makes the jar take them at once).
void start_fetches(const std::shared_ptr<FetchState>& state, App& app);

// Sends the request the page's `config` asks for (method, url, headers, bodySize: the length of
// the body the module then takes from the page, see `body_ready`); answers with the request's id,
// the URL the engine reads the answer's body from (answer_body_route.h) and the cookies the page
// may read, or with why it is not sent.
void start_fetch(const std::shared_ptr<FetchState>& state, const ModuleCall& call, const Json& config,
                 const ModuleResponder& respond);

// The page has the next piece of the request's body ready (its first piece, or one it was asked
// for before it had read it): the module takes it once the transfer has room for it.
void body_ready(const std::shared_ptr<FetchState>& state, std::int64_t rid, const ModuleResponder& respond);

// Answers with the answer's head once it arrived, or with the request's failure; an unknown
// id is answered with its error.
void await_head(const std::shared_ptr<FetchState>& state, std::int64_t rid, const ModuleResponder& respond);

// Ends the request: what waits on it is answered "Request cancelled".
void cancel_fetch(const std::shared_ptr<FetchState>& state, std::int64_t rid);

// Lets go of every request whose document is gone.
void sweep_gone(const std::shared_ptr<FetchState>& state);

}  // namespace norvanta::framework
