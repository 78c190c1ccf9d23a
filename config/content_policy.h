// The content-security policy of the embedded pages. Scripts run only from the app's own
// scheme and the page's own inline scripts (by hash): an injected script or markup can
// never reach the native commands. Plain-HTTP connections go only to the development API
// origins of a development build and to the http module's loopback route for answer bodies;
// secure ones anywhere (presigned storage addresses).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace norvanta::config {

// The policy for a page whose inline scripts have these hashes ("'sha256-...'"). With an
// `answer_body_port`, the page may also read the http module's answer bodies from the loopback
// hosts http://*.localhost on that port (framework/http/answer_body_route.h).
std::string content_security_policy(std::span<const std::string_view> inline_script_hashes);
std::string content_security_policy(std::span<const std::string_view> inline_script_hashes, bool dev_build,
                                    unsigned answer_body_port = 0);

// The port of the answer bodies' route the policy of every page served from now on names (0: none).
void set_answer_body_port(unsigned port);

// The page with <meta http-equiv="Content-Security-Policy" content="<policy>"> placed
// first in its <head> (before any script), or after the doctype when it has no head tag.
std::string with_content_security_policy(std::string_view html, std::string_view policy);

}  // namespace norvanta::config
