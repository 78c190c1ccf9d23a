/*
 * Picks this program's links out of command-line arguments and passes those of a second launch to
 * the running instance. Each argument is trimmed of Unicode white space, tested for the scheme
 * prefix and copied only when it matches, so a list of arguments becomes a list of links in the
 * same order. The second-launch handler turns that list into one JSON event and then focuses the
 * main window. Nothing here keeps state between calls.
 */
#include "lib/deep_link.h"

#include "core/json_text.h"
#include "log/log.h"

namespace norvanta {

namespace {

constexpr std::string_view kPrefix = "norvanta://";

// Length of the Unicode white-space character at the start of `text` (UTF-8), or 0.
std::size_t leading_space(std::string_view text) {
    if (text.empty()) return 0;
    // Plain char may be signed; without this cast, bytes from 0x80 up could compare as negative
    // numbers.
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char c = b(0);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
    if (text.size() >= 2 && c == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;
    if (text.size() >= 3) {
        if (c == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return 3;  // U+1680
        if (c == 0xE2 && b(1) == 0x80 && (b(2) <= 0x8A || b(2) == 0xA8 || b(2) == 0xA9 || b(2) == 0xAF))
            return 3;                                             // U+2000-200A, 2028, 2029, 202F
        if (c == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) return 3;  // U+205F
        if (c == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;  // U+3000
    }
    return 0;
}

// Length of the Unicode white-space character at the end of `text`, or 0.
std::size_t trailing_space(std::string_view text) {
    // Tries tails of one, two and three bytes, since the length of the last character is not known
    // from the end. The match must fill the whole tail: for text ending in U+00A0 (C2 A0), the
    // tail A0 gives 0 and the tail C2 A0 gives 2.
    for (std::size_t len = 1; len <= 3 && len <= text.size(); ++len) {
        std::string_view tail = text.substr(text.size() - len);
        if (leading_space(tail) == len) return len;
    }
    return 0;
}

// The result is a view into the caller's text and is valid only as long as that text.
std::string_view trim_unicode(std::string_view text) {
    while (std::size_t n = leading_space(text)) text.remove_prefix(n);
    while (std::size_t n = trailing_space(text)) text.remove_suffix(n);
    return text;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

}  // namespace

std::optional<std::string> deep_link_from_arg(std::string_view arg) {
    std::string_view trimmed = trim_unicode(arg);
    if (trimmed.size() < kPrefix.size()) return std::nullopt;
    for (std::size_t i = 0; i < kPrefix.size(); ++i)
        if (ascii_lower(trimmed[i]) != kPrefix[i]) return std::nullopt;
    return std::string(trimmed);
}

std::vector<std::string> deep_links_from_args(const std::vector<std::string>& args) {
    std::vector<std::string> links;
    for (const auto& arg : args)
        if (auto link = deep_link_from_arg(arg)) links.push_back(std::move(*link));
    return links;
}

void forward_second_instance_deep_links(framework::App& app, const std::vector<std::string>& argv, const std::string&) {
    std::vector<std::string> links = deep_links_from_args(argv);
    // A second launch without links emits no event but still focuses the window.
    if (!links.empty()) {
        // Kept until a page listens, as the first launch's links are.
        app.emit_when_listened(std::string(kDeepLinkEvent), to_json_text(string_list_to_json_value(links)));
        log::info(log::kAppTarget, "forwarded " + std::to_string(links.size()) + " deep link(s) to existing instance");
    }
    app.focus_window("main");
}

}  // namespace norvanta
