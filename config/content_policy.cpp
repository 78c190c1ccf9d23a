/*
 * Builds the policy string and writes it into a page. The string joins fixed sources, the page's
 * script hashes and the API origins that http_scope_origins also gives to the URL check, so both
 * follow one list. The port of the answer-body route is the only shared state: it is read each
 * time a policy is built, so it has to be set before the pages that need it are served. The
 * finished string is then escaped and inserted as a meta tag near the top of the HTML.
 */
#include "config/content_policy.h"

#include <algorithm>
#include <atomic>
#include <cctype>

#include "config/app_config.h"
#include "config/permissions.h"

namespace norvanta::config {

namespace {

// The app's own scheme, as a source expression ('self' covers it too where the engine
// gives the scheme a tuple origin).
constexpr std::string_view kSelf = "'self' norvanta-app:";
// The web fonts the pages link.
constexpr std::string_view kFontStyles = "https://fonts.googleapis.com";
constexpr std::string_view kFontFiles = "https://fonts.gstatic.com";

std::string socket_origin(std::string_view origin) {
    if (origin.starts_with("https://")) return "wss://" + std::string(origin.substr(8));
    if (origin.starts_with("http://")) return "ws://" + std::string(origin.substr(7));
    return std::string(origin);
}

// Each origin brings its own leading space, so the call can directly follow an unfinished source
// list.
void append_origins(std::string& out, const std::vector<std::string_view>& origins, bool sockets) {
    for (auto origin : origins) {
        out += ' ';
        out += origin;
        if (sockets) {
            out += ' ';
            out += socket_origin(origin);
        }
    }
}

// `from` is clamped to the text's length, so the iterator cannot pass the end. The casts matter
// because std::tolower is undefined for negative char values.
std::size_t find_ci(std::string_view text, std::string_view needle, std::size_t from = 0) {
    auto it =
        std::search(text.begin() + std::min(from, text.size()), text.end(), needle.begin(), needle.end(),
                    [](char a, char b) { return std::tolower((unsigned char)a) == std::tolower((unsigned char)b); });
    return it == text.end() ? std::string_view::npos : std::size_t(it - text.begin());
}

// Single quotes stay as they are: the policy is full of them ('self', 'sha256-...') and the
// attribute is enclosed in double quotes.
std::string attribute_escape(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '"') out += "&quot;";
        else if (c == '<') out += "&lt;";
        else out += c;
    }
    return out;
}

}  // namespace

std::string content_security_policy(std::span<const std::string_view> inline_script_hashes, bool dev,
                                    unsigned answer_body_port) {
    auto api = http_scope_origins(dev);
    std::string p;
    p += "default-src ";
    p += kSelf;
    p += "; script-src ";
    p += kSelf;
    // The hashes arrive with their single quotes. This list has no 'unsafe-inline', so an inline
    // script whose hash is absent does not run.
    for (auto hash : inline_script_hashes) {
        p += ' ';
        p += hash;
    }
    p += "; style-src ";
    p += kSelf;
    p += " 'unsafe-inline' ";
    p += kFontStyles;
    p += "; font-src ";
    p += kSelf;
    p += " data: ";
    p += kFontFiles;
    p += "; img-src ";
    p += kSelf;
    p += " data: blob: https:";
    append_origins(p, api, false);
    p += "; media-src ";
    p += kSelf;
    p += " data: blob: mediastream: https:";
    append_origins(p, api, false);
    // Secure connections anywhere: stored files are shown from presigned addresses of
    // the storage service, which the page fetches itself.
    p += "; connect-src ";
    p += kSelf;
    p += " data: blob: https: wss:";
    append_origins(p, api, true);
    // The http module's answer bodies, which the engine reads from the loopback address, each
    // from a host <token>.localhost of its own, on the route's port alone.
    if (answer_body_port) p += " http://*.localhost:" + std::to_string(answer_body_port);
    p += "; frame-src ";
    p += kSelf;
    p += " data: blob: https:";
    append_origins(p, api, false);
    p += "; worker-src ";
    p += kSelf;
    p += " blob:";
    // base-uri does not fall back to default-src, so it has to be named here.
    p += "; object-src 'none'; base-uri 'self'";
    return p;
}

namespace {
// Atomic, so the port may be set on one thread while another builds a policy.
std::atomic<unsigned> answer_body_route_port{0};
}  // namespace

void set_answer_body_port(unsigned port) { answer_body_route_port = port; }

std::string content_security_policy(std::span<const std::string_view> inline_script_hashes) {
    return content_security_policy(inline_script_hashes, dev_build(), answer_body_route_port);
}

std::string with_content_security_policy(std::string_view html, std::string_view policy) {
    std::string meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"" + attribute_escape(policy) + "\"/>";
    // Zero means that no insertion point was found yet; if it stays zero, the tag goes before the
    // whole text.
    std::size_t at = 0;
    for (std::size_t head = find_ci(html, "<head"); head != std::string_view::npos;
         head = find_ci(html, "<head", head + 5)) {
        // The character after "<head" must end the tag name, otherwise "<header>" would match. At
        // the end of the text '\0' fails the test too.
        char next = head + 5 < html.size() ? html[head + 5] : '\0';
        if (next == '>' || next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == '/') {
            std::size_t close = html.find('>', head);
            // In "<html><head>" the tag starts at 6 and its ">" is at 11, so the policy goes in at
            // 12, ahead of what the head contains. A policy in a meta tag does not govern content
            // placed before it.
            if (close != std::string_view::npos) at = close + 1;
            break;
        }
    }
    if (at == 0) {
        std::size_t doctype = find_ci(html, "<!doctype");
        if (doctype != std::string_view::npos) {
            std::size_t close = html.find('>', doctype);
            if (close != std::string_view::npos) at = close + 1;
        }
    }
    std::string out;
    out.reserve(html.size() + meta.size());
    out.append(html.substr(0, at));
    out.append(meta);
    out.append(html.substr(at));
    return out;
}

}  // namespace norvanta::config
