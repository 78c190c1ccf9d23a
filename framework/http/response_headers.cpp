#include "framework/http/response_headers.h"

#include <map>

#include "framework/http/http_text.h"

namespace norvanta::framework {

namespace {

// Leading and trailing spaces, tabs and carriage returns removed.
std::string_view trimmed(std::string_view text) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

// Each byte as the character of that number, written in UTF-8.
std::string latin1_as_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out += char(c);
        } else {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace

PageHeaders page_response_headers(const RawHeaders& raw) {
    PageHeaders page;
    auto leave_out = [&](std::string why) {
        if (page.left_out++ == 0) page.first_left_out = std::move(why);
    };
    std::map<std::string, std::size_t> at;  // lower-case name -> its place in `page.headers`
    std::size_t fields = 0;
    for (const auto& [name, value] : raw) {
        const std::string key = ascii_lowered(name);
        if (key == "set-cookie" || key == "set-cookie2") continue;
        if (!is_http_token(name)) {
            leave_out("a field name that is not a token: \"" + escaped_controls(name) + "\"");
            continue;
        }
        if (++fields > kMaxPageHeaderFields) {
            leave_out("more than " + std::to_string(kMaxPageHeaderFields) + " fields");
            continue;
        }
        std::string joined;
        bool any = value.empty();  // an empty value is a value
        std::string_view rest = value;
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            const std::string_view line = trimmed(rest.substr(0, end));
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            if (line.find_first_of(std::string_view("\r\0", 2)) != std::string_view::npos) {
                leave_out("a value of " + name + " with " + (line.find('\r') != line.npos ? "CR" : "NUL") + " in it");
                continue;
            }
            any = true;
            if (line.empty()) continue;
            if (!joined.empty()) joined += ", ";
            joined += line;
        }
        if (!any) continue;
        auto [place, added] = at.try_emplace(key, page.headers.size());
        if (added) {
            page.headers.emplace_back(name, std::move(joined));
            continue;
        }
        std::string& kept = page.headers[place->second].second;
        if (!kept.empty() && !joined.empty()) kept += ", ";
        kept += joined;
    }
    for (auto& [name, value] : page.headers) value = latin1_as_utf8(value);
    return page;
}

std::string page_status_text(std::string_view latin1) {
    for (unsigned char c : latin1)
        if (c != '\t' && (c < 0x20 || c == 0x7f)) return {};
    return latin1_as_utf8(latin1);
}

}  // namespace norvanta::framework
