/*
 * Parses a logging spec such as "info,app=debug/err" and decides which messages pass. The part
 * before the slash becomes level directives, the part after it a regular expression on the message
 * text. Bad pieces are collected as errors while the rest still applies. Parsing leaves the
 * directives sorted from shortest to longest target, and the lookup relies on that order.
 */
#include "log/filter.h"

#include <re2/re2.h>

#include <algorithm>

namespace norvanta::log {

namespace {

std::string_view trim(std::string_view text) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

// Keeps empty parts, so the result has at least one: "a,,b" gives "a", "", "b". The parts are
// views into `text`, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return parts;
}

// A later directive for the same target replaces the earlier one.
void insert_directive(std::vector<Directive>& directives, Directive directive) {
    for (auto& existing : directives) {
        if (existing.target == directive.target) {
            existing = std::move(directive);
            return;
        }
    }
    directives.push_back(std::move(directive));
}

// No target counts as length 0, so such a directive sorts to the front and is tried after the
// longer ones.
std::size_t target_length(const Directive& d) { return d.target ? d.target->size() : 0; }

}  // namespace

// Whole names in any ASCII case: "Info" is a level, "information" is none. The caller then takes
// such a word as a target.
std::optional<LevelFilter> parse_level_filter(std::string_view name) {
    static constexpr std::pair<std::string_view, LevelFilter> kNames[] = {
        {"off", LevelFilter::Off},   {"error", LevelFilter::Error}, {"warn", LevelFilter::Warn},
        {"info", LevelFilter::Info}, {"debug", LevelFilter::Debug}, {"trace", LevelFilter::Trace},
    };
    for (const auto& [text, level] : kNames) {
        if (text.size() != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < text.size() && same; ++i) {
            char c = name[i];
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
            same = c == text[i];
        }
        if (same) return level;
    }
    return std::nullopt;
}

std::string warning_line(std::string_view error) { return "warning: " + std::string(error) + ", ignoring it"; }

ParsedFilter parse_filter_spec(std::optional<std::string_view> spec) {
    ParsedFilter parsed;
    auto& directives = parsed.filter.directives;
    if (spec) {
        auto parts = split(*spec, '/');
        // A second slash drops the whole spec, which leaves the default level set at the end.
        if (parts.size() > 2) {
            parsed.errors.push_back("invalid logging spec '" + std::string(*spec) + "' (too many '/'s)");
        } else {
            for (std::string_view item : split(parts[0], ',')) {
                std::string_view directive = trim(item);
                if (directive.empty()) continue;
                auto pieces = split(directive, '=');
                if (pieces.size() == 1) {
                    // A lone word is a level for all targets if it names one, else a target with
                    // everything on: "debug" sets the general level, "app" means "app=trace".
                    if (auto level = parse_level_filter(pieces[0]))
                        insert_directive(directives, {std::nullopt, *level});
                    else insert_directive(directives, {std::string(pieces[0]), LevelFilter::Trace});
                } else if (pieces.size() == 2) {
                    std::string_view level_text = trim(pieces[1]);
                    // "app=" counts as "app" alone, so it turns everything on for that target.
                    if (level_text.empty()) {
                        insert_directive(directives, {std::string(pieces[0]), LevelFilter::Trace});
                    } else if (auto level = parse_level_filter(level_text)) {
                        insert_directive(directives, {std::string(pieces[0]), *level});
                    } else {
                        parsed.errors.push_back("invalid logging spec '" + std::string(level_text) + "'");
                    }
                } else {
                    parsed.errors.push_back("invalid logging spec '" + std::string(directive) + "'");
                }
            }
            if (parts.size() == 2) {
                RE2::Options options;
                // The error goes into `errors` instead, so the library need not log it as well.
                options.set_log_errors(false);
                // Limits the compiled pattern to 8 MiB; one that needs more is reported as an
                // invalid regex.
                options.set_max_mem(8 << 20);
                auto text = std::make_shared<const RE2>(re2::StringPiece(parts[1].data(), parts[1].size()), options);
                if (text->ok()) {
                    parsed.filter.text = std::move(text);
                    parsed.filter.text_source = std::string(parts[1]);
                } else {
                    parsed.errors.push_back("invalid regex '" + std::string(parts[1]) + "': " + text->error());
                }
            }
        }
    }
    // Reached with no spec, an empty one or one without a usable directive: errors still pass for
    // every target.
    if (directives.empty()) directives.push_back({std::nullopt, LevelFilter::Error});
    // Stable, so directives of equal length keep their order in the list.
    std::stable_sort(directives.begin(), directives.end(),
                     [](const Directive& a, const Directive& b) { return target_length(a) < target_length(b); });
    return parsed;
}

bool Filter::enabled(Level level, std::string_view target) const {
    // From the back, so the longest matching target decides alone. With "info,app=warn", an info
    // message from "app::net" is refused although the general level would let it pass. Targets
    // match as plain prefixes: "app" also covers "apple".
    for (auto it = directives.rbegin(); it != directives.rend(); ++it) {
        if (!it->target || target.starts_with(*it->target))
            return static_cast<int>(level) <= static_cast<int>(it->level);
    }
    // With only "app=debug", a message from "net" finds no directive and is refused.
    return false;
}

bool Filter::matches(Level level, std::string_view target, std::string_view message) const {
    // The level is checked first, so the pattern runs only on messages that pass it.
    if (!enabled(level, target)) return false;
    if (text && !RE2::PartialMatch(re2::StringPiece(message.data(), message.size()), *text)) return false;
    return true;
}

// An upper bound over all targets: "warn,app=debug" gives Debug, though other targets stop at
// Warn.
LevelFilter Filter::max_level() const {
    LevelFilter most = LevelFilter::Off;
    for (const auto& d : directives)
        if (static_cast<int>(d.level) > static_cast<int>(most)) most = d.level;
    return most;
}

}  // namespace norvanta::log
