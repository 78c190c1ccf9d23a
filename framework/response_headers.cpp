#include "framework/response_headers.h"

#include <algorithm>

namespace norvanta::framework {

namespace {

bool is_token_char(unsigned char c) {
    if (c >= '0' && c <= '9') return true;
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(char(c)) != std::string_view::npos;
}

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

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

RawHeaders page_response_headers(const RawHeaders& raw) {
    RawHeaders out;                 // name as first seen, its values joined
    std::vector<std::string> keys;  // the lower-case names of `out`, in the same order
    for (const auto& [name, value] : raw) {
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return is_token_char(c); })) continue;
        const std::string key = lowered(name);
        if (key == "set-cookie" || key == "set-cookie2") continue;
        if (value.find('\0') != std::string::npos) continue;
        auto at = std::find(keys.begin(), keys.end(), key);
        if (at == keys.end()) {
            keys.push_back(key);
            out.emplace_back(name, std::string());
            at = keys.end() - 1;
        }
        std::string& joined = out[std::size_t(at - keys.begin())].second;
        std::string_view rest = value;
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            const std::string_view line = trimmed(rest.substr(0, end));
            if (!line.empty()) {
                if (!joined.empty()) joined += ", ";
                joined += line;
            }
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
    }
    for (auto& [name, value] : out) value = latin1_as_utf8(value);
    return out;
}

std::string page_status_text(std::string_view latin1) {
    for (unsigned char c : latin1)
        if (c != '\t' && (c < 0x20 || c == 0x7f)) return {};
    return latin1_as_utf8(latin1);
}

}  // namespace norvanta::framework
