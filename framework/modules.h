// The ready-made modules the page uses, each a framework::Module to register in order.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/module.h"

namespace norvanta::framework {

class App;

Module opener_module();        // open_url: http, https, mailto and tel only
Module shell_module();         // registered, no command granted
Module fs_module();            // registered, no command granted
Module notification_module();  // is_permission_granted, request_permission, notify, create_channel, cancel
Module dialog_module();        // confirm (and message)
Module process_module();       // registered, no command granted
Module os_module();            // locale; platform and type in the page
Module http_module();          // fetch, fetch_send, fetch_body_ready, fetch_cancel, fetch_cancel_body
// get_current answers the links the program was launched with.
Module deep_link_module(std::vector<std::string> launch_links);

// Called in the running instance, on a worker thread, with a later launch's argv and folder.
using SecondLaunchHandler = std::function<void(App& app, const std::vector<std::string>& argv, const std::string& cwd)>;
// Keeps one running instance per user: a later launch hands its arguments over and ends
// with status 0 before any window exists.
Module single_instance_module(SecondLaunchHandler handler);

// True for the addresses the opener hands to the system: http, https, mailto, tel.
bool opener_url_allowed(std::string_view url);

// The system's preferred locale as a tag ("en-US"), or empty when it names none ("C", "POSIX").
std::string locale_tag_from_name(std::string_view name);

}  // namespace norvanta::framework
