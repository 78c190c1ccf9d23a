/*
 * Checks the reading of the style value, the colour decision and the exact bytes of a line, with
 * all inputs passed in, so neither the clock nor the terminal affects the results.
 */
#include <gtest/gtest.h>

#include "log/format.h"

using namespace norvanta::log;

TEST(LogFormat, StyleValuesAreExact) {
    struct Case {
        std::optional<std::string_view> value;
        Style style;
    };
    // Case and surrounding blanks count: "Always" and " always" fall back to automatic just as an
    // unset value does.
    const Case cases[] = {{"always", Style::Always}, {"never", Style::Never},    {"Always", Style::Auto},
                          {"NEVER", Style::Auto},    {" always", Style::Auto},   {"auto", Style::Auto},
                          {"", Style::Auto},         {std::nullopt, Style::Auto}};
    for (const auto& c : cases) EXPECT_EQ(parse_style(c.value), c.style) << c.value.value_or("<none>");
    // A fixed style overrides the terminal in both directions; the three automatic cases below
    // need a terminal and a usable TERM together.
    EXPECT_TRUE(use_colour(Style::Always, false, std::nullopt));
    EXPECT_FALSE(use_colour(Style::Never, true, "xterm"));
    EXPECT_TRUE(use_colour(Style::Auto, true, "xterm-256color"));
    EXPECT_FALSE(use_colour(Style::Auto, true, "dumb"));
    EXPECT_FALSE(use_colour(Style::Auto, false, "xterm"));
}

TEST(LogFormat, LineLayout) {
    using namespace std::chrono;
    // 1735787045678 ms is second 1735787045 with 678 ms left over.
    system_clock::time_point time{milliseconds(1735787045678)};  // 2025-01-02T03:04:05.678Z
    EXPECT_EQ(format_line(time, Level::Info, "kelvra_app_native_lib", "澄序 Norvanta 启动中...", false),
              "[2025-01-02T03:04:05.678Z INFO  kelvra_app_native_lib] 澄序 Norvanta 启动中...\n");
    // "ERROR" already fills the five columns, so the reset comes directly after it.
    EXPECT_EQ(format_line(time, Level::Error, "t", "m", true), "[2025-01-02T03:04:05.678Z \x1b[31mERROR\x1b[0m t] m\n");
}
