/*
 * Rewrites a URL from left to right for display, copying its structure and putting "***" in place
 * of the parts that can hold secrets. The user information is handled first, then the path through
 * append_path, then the query pair by pair, and last the fragment. No part is decoded in the
 * output.
 */
#include "agent/url_mask.h"

#include "agent/key_form.h"

namespace norvanta::agent {
namespace {

// The path `path` with every segment that has the form of a key, as written or decoded, as "***".
void append_path(std::string& out, std::string_view path) {
    while (true) {
        const auto slash = path.find('/');
        const std::string_view segment = path.substr(0, slash);
        // The decoded form is tested too, since percent escapes could hide the form of a key. A
        // segment that passes is written as it came.
        if (!segment.empty() && (looks_like_key(segment) || looks_like_key(percent_decoded(segment)))) {
            out += "***";
        } else {
            out.append(segment);
        }
        if (slash == std::string_view::npos) return;
        out += '/';
        path.remove_prefix(slash + 1);
    }
}

}  // namespace

std::string mask_url_secrets(std::string_view url) {
    std::string out;
    std::size_t rest = 0;
    auto scheme_end = url.find("://");
    if (scheme_end != std::string_view::npos) {
        const std::size_t authority_start = scheme_end + 3;
        // The authority ends at the first of these characters, so an "@" later in the path or
        // query is not taken for user information.
        std::size_t authority_end = url.find_first_of("/?#", authority_start);
        if (authority_end == std::string_view::npos) authority_end = url.size();
        std::string_view authority = url.substr(authority_start, authority_end - authority_start);
        out.append(url.substr(0, authority_start));
        // The last "@" is the separator, so "u:p@x@h" becomes "***@h" and nothing before the host
        // is left.
        auto at = authority.rfind('@');
        if (at != std::string_view::npos) {
            out += "***";
            out.append(authority.substr(at));
        } else {
            out.append(authority);
        }
        rest = authority_end;
    }
    auto fragment = url.find('#', rest);
    if (fragment == std::string_view::npos) fragment = url.size();
    auto query_start = url.find('?', rest);
    // A "?" after the "#" belongs to the fragment, so there is no query to split.
    if (query_start == std::string_view::npos || query_start > fragment) {
        append_path(out, url.substr(rest, fragment - rest));
    } else {
        append_path(out, url.substr(rest, query_start - rest));
        out += '?';
        std::string_view query = url.substr(query_start + 1, fragment - query_start - 1);
        bool first = true;
        while (true) {
            auto amp = query.find('&');
            std::string_view part = query.substr(0, amp);
            if (!first) out += '&';
            first = false;
            auto eq = part.find('=');
            // The split is at the first "=", so "k=a=b" becomes "k=***". Parts such as "b" and
            // "b=" have no value to hide and stay as they are.
            if (eq != std::string_view::npos && eq + 1 < part.size()) {
                out.append(part.substr(0, eq + 1));
                out += "***";
            } else {
                out.append(part);
            }
            if (amp == std::string_view::npos) break;
            query.remove_prefix(amp + 1);
        }
    }
    // A fragment may carry a token as well; only an empty one is shown as it is.
    if (fragment < url.size()) out += fragment + 1 < url.size() ? "#***" : "#";
    return out;
}

}  // namespace norvanta::agent
