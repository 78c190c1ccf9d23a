/*
 * Checks the filter from specification text to verdict: a spec goes through parse_filter_spec, and
 * the resulting filter is asked through enabled, matches or max_level. The tables pair a spec with
 * records it should pass or drop, and their loops print the spec on failure to show which row
 * broke. No logger is installed and no environment variable is set.
 */
#include <gtest/gtest.h>

#include "log/filter.h"

using namespace norvanta::log;

namespace {

// kShell begins with kApp, so a directive for kApp also covers kShell; kOther shares no prefix
// with them and shows what the default does.
constexpr std::string_view kApp = "kelvra_app_native_lib";
constexpr std::string_view kShell = "kelvra_app_native_lib::shell";
constexpr std::string_view kOther = "qt::net";

}  // namespace

TEST(LogFilter, SpecsDecideWhatIsWritten) {
    struct Check {
        Level level;
        std::string_view target;
        bool written;
    };
    struct Case {
        std::optional<std::string_view> spec;
        std::vector<Check> checks;
    };
    // In the row "warn,kelvra_app_native_lib=info" Info passes for kApp and kShell, but for kOther
    // only the default warn applies, and Info (3) is above Warn (2). A spec with just a target has
    // no default, so there even an Error for kOther is dropped.
    const Case cases[] = {
        {std::nullopt, {{Level::Error, kApp, true}, {Level::Warn, kApp, false}, {Level::Info, kShell, false}}},
        {"", {{Level::Error, kOther, true}, {Level::Warn, kOther, false}}},
        {"info", {{Level::Info, kApp, true}, {Level::Warn, kShell, true}, {Level::Debug, kApp, false}}},
        {"INFO", {{Level::Info, kApp, true}}},
        {"off", {{Level::Error, kApp, false}}},
        {"kelvra_app_native_lib", {{Level::Trace, kShell, true}, {Level::Error, kOther, false}}},
        {"kelvra_app_native_lib=", {{Level::Trace, kApp, true}, {Level::Error, kOther, false}}},
        {"warn,kelvra_app_native_lib=info",
         {{Level::Info, kApp, true},
          {Level::Info, kShell, true},
          {Level::Info, kOther, false},
          {Level::Warn, kOther, true}}},
        // The longest matching target decides.
        {"kelvra_app_native_lib=debug,kelvra_app_native_lib::shell=off",
         {{Level::Debug, kApp, true}, {Level::Error, kShell, false}}},
        {"kelvra_app_native_lib::shell=off,kelvra_app_native_lib=debug",
         {{Level::Debug, kApp, true}, {Level::Error, kShell, false}}},
        // Targets match by prefix of the text.
        {"kelvra=trace", {{Level::Trace, kApp, true}, {Level::Error, kOther, false}}},
        // A later directive for the same target wins.
        {"info,error", {{Level::Info, kApp, false}, {Level::Error, kApp, true}}},
        {" info , , qt=Debug ",
         {{Level::Info, kApp, true}, {Level::Debug, kOther, true}, {Level::Trace, kOther, false}}},
    };
    for (const auto& c : cases) {
        auto parsed = parse_filter_spec(c.spec);
        // Every spec in this table is valid, even the empty one and the one with blank parts, so
        // no error may be reported.
        EXPECT_TRUE(parsed.errors.empty()) << c.spec.value_or("<none>");
        for (const auto& check : c.checks)
            EXPECT_EQ(parsed.filter.enabled(check.level, check.target), check.written)
                << c.spec.value_or("<none>") << " " << int(check.level) << " " << check.target;
    }
}

TEST(LogFilter, InvalidPartsWarnAndTheRestApplies) {
    struct Case {
        std::string_view spec;
        std::vector<std::string> warnings;
        Level level;
        std::string_view target;
        bool written;
    };
    // A row holds one check, so "info/a/b" stands twice: the second slash rejects the whole spec,
    // info included, and it takes a dropped Warn and a passed Error to show that errors only is
    // left. In "x=loud,y=quiet" both parts fail, which leads to the same fallback.
    const Case cases[] = {
        {"info/a/b",
         {"warning: invalid logging spec 'info/a/b' (too many '/'s), ignoring it"},
         Level::Warn,
         kApp,
         false},
        {"info/a/b",
         {"warning: invalid logging spec 'info/a/b' (too many '/'s), ignoring it"},
         Level::Error,
         kApp,
         true},
        {"info,kelvra_app_native_lib=bogus",
         {"warning: invalid logging spec 'bogus', ignoring it"},
         Level::Info,
         kApp,
         true},
        {"a=b=c,debug", {"warning: invalid logging spec 'a=b=c', ignoring it"}, Level::Debug, kOther, true},
        {"x=loud,y=quiet",
         {"warning: invalid logging spec 'loud', ignoring it", "warning: invalid logging spec 'quiet', ignoring it"},
         Level::Warn,
         kApp,
         false},
    };
    for (const auto& c : cases) {
        auto parsed = parse_filter_spec(c.spec);
        std::vector<std::string> warnings;
        for (const auto& e : parsed.errors) warnings.push_back(warning_line(e));
        // Comparing whole vectors also fixes the number of warnings and their order, which follows
        // the spec.
        EXPECT_EQ(warnings, c.warnings) << c.spec;
        EXPECT_EQ(parsed.filter.enabled(c.level, c.target), c.written) << c.spec;
    }
}

TEST(LogFilter, TextFilter) {
    auto parsed = parse_filter_spec("info/启动");
    ASSERT_TRUE(parsed.errors.empty());
    // Level and text must both agree: the second message lacks the text, and the third contains it
    // but Debug is more verbose than info.
    EXPECT_TRUE(parsed.filter.matches(Level::Info, kApp, "澄序 Norvanta 启动中..."));
    EXPECT_FALSE(parsed.filter.matches(Level::Info, kShell, "user requested quit"));
    EXPECT_FALSE(parsed.filter.matches(Level::Debug, kApp, "启动"));

    auto bad = parse_filter_spec("info/(unclosed");
    ASSERT_EQ(bad.errors.size(), 1u);
    EXPECT_TRUE(warning_line(bad.errors[0]).starts_with("warning: "));
    EXPECT_TRUE(warning_line(bad.errors[0]).ends_with(", ignoring it"));
    EXPECT_TRUE(bad.filter.matches(Level::Info, kApp, "anything"));  // the directives still apply
}

TEST(LogFilter, TextFilterRunsInLinearTime) {
    // Patterns that backtracking engines take exponential time (or overflow their stack) on.
    const std::string message = std::string(40, 'a') + "!";
    // The message ends in "!", so none of these patterns can match, and a backtracking engine
    // would try the many ways to split the 40 letters before giving up. No time is measured: such
    // an engine would show as a test that doesn't end.
    for (const char* pattern : {"info/(a+)+$", "info/(a|a)*b", "info/(a*)*(b|c)+$", "info/((a+)+)+x"}) {
        auto parsed = parse_filter_spec(pattern);
        ASSERT_TRUE(parsed.errors.empty()) << pattern;
        EXPECT_FALSE(parsed.filter.matches(Level::Info, kApp, message)) << pattern;
    }
    // The same nested repetition in a pattern that does match, which shows that the misses above
    // don't come from a filter that drops everything.
    EXPECT_TRUE(parse_filter_spec("info/(a+)+!$").filter.matches(Level::Info, kApp, message));
    // 1 << 20 is 1,048,576 letters, with the only match at the very end.
    EXPECT_TRUE(parse_filter_spec("info/x").filter.matches(Level::Info, kApp, std::string(1 << 20, 'a') + "x"));
    // Patterns whose compiled form would be huge are refused, the directives still apply.
    auto huge = parse_filter_spec("info/((a{1000}){1000}){1000}");
    // Nested counts multiply: 1000 * 1000 * 1000 asks for 10^9 copies of the letter.
    ASSERT_EQ(huge.errors.size(), 1u);
    EXPECT_TRUE(huge.errors[0].starts_with("invalid regex '((a{1000}){1000}){1000}': ")) << huge.errors[0];
    EXPECT_TRUE(huge.filter.matches(Level::Info, kApp, "anything"));
}

TEST(LogFilter, MaxLevel) {
    EXPECT_EQ(parse_filter_spec(std::nullopt).filter.max_level(), LevelFilter::Error);
    // The maximum is taken over all directives whatever their target, so the result is Debug
    // although the default is warn.
    EXPECT_EQ(parse_filter_spec("warn,kelvra=debug").filter.max_level(), LevelFilter::Debug);
    EXPECT_EQ(parse_filter_spec("kelvra").filter.max_level(), LevelFilter::Trace);
    EXPECT_EQ(parse_filter_spec("off").filter.max_level(), LevelFilter::Off);
}
