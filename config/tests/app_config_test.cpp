/*
 * Pins the app's identity, window and module settings, the accepted version syntax and the
 * embedded icon to literal values, so a deliberate change to one of them has to be made here as
 * well.
 */
#include <gtest/gtest.h>

#include "config/app_config.h"

using namespace norvanta::config;

TEST(AppConfig, IdentityWindowAndModules) {
    const AppConfig& config = app_config();
    EXPECT_EQ(config.product_name, "Norvanta");
    EXPECT_EQ(config.identifier, "com.orrinvale.norvanta");
    EXPECT_EQ(config.package.version, (Version{0, 0, 16}));
    EXPECT_EQ(config.package.description, config.window.title);
    EXPECT_EQ(config.window.title, "Norvanta - Momentum Desk Companion");
    EXPECT_EQ(config.window.label, "main");
    EXPECT_EQ(config.window.width, 1400);
    EXPECT_EQ(config.window.height, 1000);
    EXPECT_EQ(config.window.min_width, 375);
    EXPECT_EQ(config.window.min_height, 667);
    EXPECT_TRUE(config.window.centered);
    EXPECT_EQ(module_setting("shell"), R"({"open":true})");
    EXPECT_EQ(module_setting("http"), std::nullopt);
    EXPECT_EQ(kIcons.front(), "icons/32x32.png");
}

TEST(AppConfig, ParsesOnlyPlainSemanticVersions) {
    EXPECT_EQ(parse_version("0.0.16"), (Version{0, 0, 16}));
    EXPECT_EQ(parse_version("12.3.0"), (Version{12, 3, 0}));
    // Covers missing, extra and empty parts, a leading zero, letters, suffixes and leading space.
    for (const char* bad : {"", "0.0", "0.0.16.1", "0.01.1", "1.2.x", "1..2", "1.2.3-beta", "1.2.3+b", " 1.2.3"})
        EXPECT_EQ(parse_version(bad), std::nullopt) << bad;
}

TEST(AppConfig, DefaultWindowIconIsThe32PixelPng) {
    std::string_view png = default_window_icon_png();
    ASSERT_GT(png.size(), 24u);
    EXPECT_TRUE(png.starts_with("\x89PNG\r\n\x1a\n"));
    // After the 8-byte signature and a 4-byte chunk length, offset 12 holds the chunk type, then
    // width and height as big-endian numbers: 0x20 is 32. The explicit length is needed because
    // the literal contains zero bytes.
    EXPECT_EQ(png.substr(12, 12), std::string_view("IHDR\0\0\0\x20\0\0\0\x20", 12));
}
