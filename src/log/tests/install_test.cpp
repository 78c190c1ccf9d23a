/*
 * Runs the real logger from environment to captured output, before, during and after installation.
 * The logger can be installed once per process, so this test needs a process in which nothing has
 * installed it earlier.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "log/log.h"

using namespace norvanta::log;

// The process-wide logger: installed once from the environment; a second install keeps it.
TEST(LogInstall, FromEnvironmentOnce) {
    testing::internal::CaptureStderr();
    info(kAppTarget, "before install");
    // The second part is invalid: it must produce a warning while info stays in force as the
    // default.
    setenv("NORVANTA_LOG", "info,kelvra_app_native_lib::agent=bogus", 1);
    setenv("NORVANTA_LOG_STYLE", "never", 1);
    install_from_env();
    info(kAppTarget, "澄序 Norvanta 启动中...");
    debug(kAppTarget, "hidden");
    // If the second install took effect, the warn and info records below would be dropped.
    setenv("NORVANTA_LOG", "error", 1);
    install_from_env();
    warn(kShellTarget, "default app icon not found; tray will use the platform default icon");
    info(kAppTarget, "澄序 Norvanta 启动完成");
    std::string out = testing::internal::GetCapturedStderr();

    EXPECT_EQ(out.find("before install"), std::string::npos);
    EXPECT_EQ(out.find("hidden"), std::string::npos);
    std::size_t warning = out.find("warning: invalid logging spec 'bogus', ignoring it\n");
    std::size_t first = out.find(" INFO  kelvra_app_native_lib] 澄序 Norvanta 启动中...\n");
    std::size_t icon = out.find(" WARN  kelvra_app_native_lib::shell] default app icon not found");
    std::size_t last = out.find(" INFO  kelvra_app_native_lib] 澄序 Norvanta 启动完成\n");
    ASSERT_NE(warning, std::string::npos) << out;
    ASSERT_NE(first, std::string::npos) << out;
    ASSERT_NE(icon, std::string::npos) << out;
    ASSERT_NE(last, std::string::npos) << out;
    // The warning is written during installation, so it must come before the first record.
    EXPECT_LT(warning, first);
    EXPECT_LT(first, icon);
    EXPECT_LT(icon, last);
    // No escape byte may appear, since the style is "never".
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
}
