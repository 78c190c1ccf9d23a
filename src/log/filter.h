// The logger's filter: a specification "directives[/regex]" read from NORVANTA_LOG.
//   directives: comma-separated, each trimmed, empty ones skipped; a directive is a level
//   name alone (the default level), a target alone or "target=" (that target at trace),
//   or "target=level". Level names: off, error, warn, info, debug, trace (any case).
//   regex: a message must match it (anywhere) to be written. It runs on a linear-time
//   engine, so no message can make a match take long.
// Of the directives whose target begins the record's target, the longest decides; the
// default applies to every target; no valid directive at all means errors only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "log/log.h"

namespace re2 {
class RE2;
}

namespace norvanta::log {

// Off (0) and the five levels.
enum class LevelFilter { Off = 0, Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

std::optional<LevelFilter> parse_level_filter(std::string_view name);

struct Directive {
    std::optional<std::string> target;  // none: every target
    LevelFilter level = LevelFilter::Error;
};

struct Filter {
    std::vector<Directive> directives;  // sorted by target length; at most one per target
    std::shared_ptr<const re2::RE2> text;
    std::string text_source;

    bool enabled(Level level, std::string_view target) const;
    bool matches(Level level, std::string_view target, std::string_view message) const;
    // The most verbose level of the directives.
    LevelFilter max_level() const;
};

struct ParsedFilter {
    Filter filter;
    // The errors of the invalid parts, e.g. "invalid logging spec 'bogus'"; each is
    // written as "warning: " + error + ", ignoring it".
    std::vector<std::string> errors;
};

// An absent specification gives the default filter (errors only), without errors.
ParsedFilter parse_filter_spec(std::optional<std::string_view> spec);

// "warning: " + error + ", ignoring it"
std::string warning_line(std::string_view error);

}  // namespace norvanta::log
