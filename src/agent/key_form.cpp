/*
 * Tells whether a piece of text looks like a key, and decodes percent escapes. looks_like_key cuts
 * the piece into runs of letters and digits and gives them to random_run until one passes; failing
 * that, it tries the whole piece as a UUID, then as a known prefix with its tail. The character
 * tests compare ASCII ranges, so the locale has no effect and bytes outside ASCII end a run.
 */
#include "agent/key_form.h"

#include <array>

namespace norvanta::agent {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_alnum(char c) { return is_digit(c) || is_upper(c) || is_lower(c); }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool random_run(std::string_view run) {
    if (run.size() < 16) return false;
    std::size_t digits = 0;
    bool upper = false;
    bool lower = false;
    int switches = 0;
    for (std::size_t i = 0; i < run.size(); ++i) {
        const char c = run[i];
        if (is_digit(c)) {
            ++digits;
        } else if (is_upper(c)) {
            upper = true;
        } else {
            // Relies on the caller passing letters and digits only; any other character would
            // count as lower case here.
            lower = true;
        }
        // A change of case is no switch. "abcd1234efgh5678" has three switches and one case, so it
        // fails; "ab12cd34ef56gh78" has seven and passes.
        if (i > 0 && is_digit(c) != is_digit(run[i - 1])) ++switches;
    }
    if (digits == 0 || digits == run.size()) return false;
    return (upper && lower) || switches >= 4;
}

// The dashes cut a UUID into runs of at most 12 characters, too short for random_run, so it needs
// this test on the whole piece.
bool is_uuid(std::string_view piece) {
    if (piece.size() != 36) return false;
    for (std::size_t i = 0; i < piece.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? piece[i] != '-' : !is_hex(piece[i])) return false;
    }
    return true;
}

bool has_key_prefix(std::string_view piece) {
    static constexpr std::array<std::string_view, 17> prefixes = {
        "sk-",         "sk_",    "pk_",   "rk_",   "ghp_",  "gho_",  "ghu_", "ghs_", "ghr_",
        "github_pat_", "glpat-", "xoxa-", "xoxb-", "xoxp-", "xoxr-", "hf_",  "npm_"};
    for (std::string_view prefix : prefixes) {
        // No prefix in the list begins another, so the first match can settle the answer.
        if (!piece.starts_with(prefix)) continue;
        std::string_view rest = piece.substr(prefix.size());
        if (rest.size() < 8) return false;
        bool digit = false;
        for (char c : rest) {
            if (!is_alnum(c) && c != '_' && c != '-') return false;
            digit = digit || is_digit(c);
        }
        return digit;
    }
    return false;
}

}  // namespace

bool looks_like_key(std::string_view piece) {
    std::size_t start = std::string_view::npos;
    // Goes one step past the end so that a run reaching the last character is closed and tested
    // too.
    for (std::size_t i = 0; i <= piece.size(); ++i) {
        if (i < piece.size() && is_alnum(piece[i])) {
            if (start == std::string_view::npos) start = i;
        } else if (start != std::string_view::npos) {
            if (random_run(piece.substr(start, i - start))) return true;
            start = std::string_view::npos;
        }
    }
    return is_uuid(piece) || has_key_prefix(piece);
}

std::string percent_decoded(std::string_view text) {
    // Setting bit 0x20 lowers a letter, so 'F' and 'f' both give 15. Valid only for characters
    // that is_hex has accepted.
    auto hex = [](char c) { return is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10; };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so a final "%4" stays as written. Decoded output
        // is not scanned again: "%2541" gives "%41".
        if (text[i] == '%' && i + 2 < text.size() && is_hex(text[i + 1]) && is_hex(text[i + 2])) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace norvanta::agent
