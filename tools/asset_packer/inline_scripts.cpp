/*
 * Scans HTML text once, left to right, and collects the bodies of script elements that have no src
 * attribute. For each opening tag it finds the closing ">", checks the attributes between, then
 * takes the text up to the next "</script". Nothing is copied: the returned views point into the
 * caller's buffer, which must outlive them.
 */
#include "inline_scripts.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace norvanta::packer {

namespace {

// The cast matters because std::tolower is undefined for negative char values, which bytes above
// 127 can be.
char lower(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }

std::size_t find_ci(std::string_view text, std::string_view needle, std::size_t from) {
    if (from > text.size()) return std::string_view::npos;
    auto it = std::search(text.begin() + from, text.end(), needle.begin(), needle.end(),
                          [](char a, char b) { return lower(a) == lower(b); });
    return it == text.end() ? std::string_view::npos : std::size_t(it - text.begin());
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// True when the tag text (between "<script" and ">") has an attribute named "src".
bool has_src_attribute(std::string_view tag) {
    std::size_t i = 0;
    while (i < tag.size()) {
        while (i < tag.size() && (is_space(tag[i]) || tag[i] == '/')) ++i;
        // Names are compared whole, so "data-src" does not count as "src". Values are skipped
        // below, so the word src inside one is not taken for a name.
        std::size_t name_start = i;
        while (i < tag.size() && !is_space(tag[i]) && tag[i] != '=' && tag[i] != '/') ++i;
        std::string name;
        for (char c : tag.substr(name_start, i - name_start)) name += lower(c);
        if (name == "src") return true;
        while (i < tag.size() && is_space(tag[i])) ++i;
        if (i < tag.size() && tag[i] == '=') {
            ++i;
            while (i < tag.size() && is_space(tag[i])) ++i;
            if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
                char quote = tag[i++];
                while (i < tag.size() && tag[i] != quote) ++i;
                // With no closing quote this leaves i one past the end, which the i < tag.size()
                // checks tolerate.
                ++i;
            } else {
                while (i < tag.size() && !is_space(tag[i])) ++i;
            }
        }
        if (i == name_start) ++i;
    }
    return false;
}

// The end of a start tag: the first ">" outside a quoted attribute value.
std::size_t tag_end(std::string_view html, std::size_t from) {
    char quote = 0;
    for (std::size_t i = from; i < html.size(); ++i) {
        char c = html[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    return std::string_view::npos;
}

}  // namespace

std::vector<std::string_view> inline_scripts(std::string_view html) {
    std::vector<std::string_view> scripts;
    std::size_t at = 0;
    while ((at = find_ci(html, "<script", at)) != std::string_view::npos) {
        // 7 is the length of "<script". The character after it must end the name, so "<scripts>"
        // is passed over.
        std::size_t name_end = at + 7;
        if (name_end < html.size() && !is_space(html[name_end]) && html[name_end] != '>' && html[name_end] != '/') {
            at = name_end;
            continue;
        }
        std::size_t close = tag_end(html, name_end);
        if (close == std::string_view::npos) break;
        std::string_view tag = html.substr(name_end, close - name_end);
        std::size_t body = close + 1;
        std::size_t end = find_ci(html, "</script", body);
        // An unclosed element ends the scan, but scripts already collected are still returned.
        if (end == std::string_view::npos) break;
        if (!has_src_attribute(tag)) scripts.push_back(html.substr(body, end - body));
        // Resuming after the 8 characters of "</script" keeps any "<script" inside the body from
        // being read as a new tag.
        at = end + 8;
    }
    return scripts;
}

}  // namespace norvanta::packer
