// Links of the program's "norvanta" URL scheme given on the command line, and their
// hand-over from a second launch to the running instance.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app.h"

namespace norvanta {

inline constexpr std::string_view kDeepLinkEvent = "deep-link://new-url";

// The argument without surrounding (Unicode) white space when it begins with "norvanta://"
// (ASCII letters compared without case); its own case is kept. nullopt otherwise.
std::optional<std::string> deep_link_from_arg(std::string_view arg);

// The kept links of an argument list, in order.
std::vector<std::string> deep_links_from_args(const std::vector<std::string>& args);

// The second-launch handler: emits "deep-link://new-url" with the kept links (never empty; kept
// until a page listens when none does),
// logs the count, and focuses the window "main" without showing it. Runs on a worker thread.
void forward_second_instance_deep_links(framework::App& app, const std::vector<std::string>& argv,
                                        const std::string& cwd);

}  // namespace norvanta
