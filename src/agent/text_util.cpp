/*
 * Checks, repairs, trims and searches text by code point. The functions that care about Unicode
 * walk the text with next_code_point, which moves the index only on success, so each caller
 * decides how to get past a bad byte. ascii_lower works on single bytes instead.
 */
#include "agent/text_util.h"

#include <cstdint>
#include <optional>

namespace norvanta::agent {
namespace {

// Decodes one UTF-8 sequence at `i`; returns its code point and advances `i`, or nullopt
// (leaving `i` untouched) when the bytes there are not a valid sequence.
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& i) {
    // char may be signed, so bytes from 0x80 up would otherwise compare as negative numbers.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    std::size_t length = 0;
    char32_t cp = 0;
    // The smallest code point that needs this length. It rejects overlong forms: C0 80 decodes to
    // 0, which is below 0x80.
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        length = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return std::nullopt;
    }
    if (i + length > text.size()) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        // Each following byte adds six bits: C2 A0 starts as 0x02 and becomes 0xA0.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Surrogates and values above 0x10FFFF are not valid in UTF-8, even when the byte pattern
    // fits.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    i += length;
    return cp;
}

bool is_white_space(char32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
           cp == 0x3000;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size())
        if (!next_code_point(text, i)) return false;
    return true;
}

std::string lossy_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = i;
        if (next_code_point(text, i)) {
            out.append(text.substr(start, i - start));
        } else {
            out += "\xEF\xBF\xBD";
            // Moving on by one byte gives each bad byte its own mark, so a cut-off E2 82 becomes
            // two, and a valid character right after a bad byte is kept.
            ++i;
        }
    }
    return out;
}

std::string trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    // leading
    {
        std::size_t i = 0;
        while (i < text.size()) {
            std::size_t next = i;
            auto cp = next_code_point(text, next);
            if (!cp || !is_white_space(*cp)) break;
            i = next;
        }
        begin = i;
    }
    // trailing: walk forward and remember where the last non-space ends
    {
        // For " a b " begin is 1 and last_end stops at 4, giving "a b". For blank text begin is
        // already at the end, so the result is empty.
        std::size_t i = begin;
        std::size_t last_end = begin;
        while (i < text.size()) {
            std::size_t next = i;
            auto cp = next_code_point(text, next);
            // An invalid byte counts as content, so it is never trimmed away.
            if (!cp) {
                next = i + 1;
                last_end = next;
            } else if (!is_white_space(*cp)) {
                last_end = next;
            }
            i = next;
        }
        end = last_end;
    }
    return std::string(text.substr(begin, end - begin));
}

bool contains_white_space(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto cp = next_code_point(text, i);
        if (!cp) {
            ++i;
            continue;
        }
        if (is_white_space(*cp)) return true;
    }
    return false;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace norvanta::agent
