// The program as a whole under a virtual display, driven through its window's page: page calls and
// log lines, the permission table, the tray and its language, one instance handed the links of a
// second launch, and a start that cannot go on.
#include <gtest/gtest.h>
#include <QFileInfo>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "in_window.h"
#include "tray_watcher.h"

using namespace e2e;

class ProgramInWindow : public InWindow {};

namespace {

constexpr const char* kStarting = "澄序 Norvanta 启动中...";
constexpr const char* kStarted = "澄序 Norvanta 启动完成";

}  // namespace

TEST_F(ProgramInWindow, PageCallsAndLogLines) {
    ASSERT_TRUE(launch({{}, {{"NORVANTA_LOG", "info"}}}));
    Program& program = this->program();

    EXPECT_EQ(program.invoke("greet", {{"name", "Ada"}}), invoke_result(true, "Hello, Ada! Welcome to Norvanta!"));
    EXPECT_EQ(program.invoke("greet"),
              invoke_result(false, "invalid args `name` for command `greet`: command greet missing required key name"));
    EXPECT_EQ(program.invoke("Greet", {{"name", "Ada"}}), invoke_result(false, "Command Greet not found"));
    EXPECT_EQ(program.invoke("no_such_command"), invoke_result(false, "Command no_such_command not found"));

    // Both set-up lines, in order.
    std::string log = program.error_output();
    auto starting = log.find(kStarting);
    auto started = log.find(kStarted);
    ASSERT_NE(starting, std::string::npos) << log;
    ASSERT_NE(started, std::string::npos) << log;
    EXPECT_LT(starting, started);
    EXPECT_NE(log.find("INFO"), std::string::npos);
    EXPECT_NE(log.find("kelvra_app_native_lib"), std::string::npos);
}

// The window shows once its page has something to show: while the page's entry script runs the
// window is not yet shown (its first show and frames would hold the GUI thread the page's requests
// pass through), and it shows by itself once the interface has started.
TEST_F(ProgramInWindow, TheWindowShowsOnceItsPageHasStarted) {
    ASSERT_TRUE(launch());
    Program& program = this->program();
    ASSERT_TRUE(page_true(program,
                          "document.documentElement.dataset.norvantaStarted === '1' && "
                          "document.visibilityState === 'visible'",
                          30000))
        << program.error_output();
    EXPECT_EQ(program.evaluate("performance.getEntriesByName('norvanta-entry')[0].detail.visible"), Json(false));
}

TEST_F(ProgramInWindow, WithoutALogFilterTheSetUpLinesStayOut) {
    ASSERT_TRUE(launch());
    Program& program = this->program();
    std::string log = program.error_output();
    EXPECT_EQ(log.find(kStarting), std::string::npos);
    EXPECT_EQ(log.find(kStarted), std::string::npos);
}

TEST_F(ProgramInWindow, ModuleCommandsOutsideThePermissionTableAreRefused) {
    ASSERT_TRUE(launch());
    Program& program = this->program();
    for (const char* key : {"plugin:fs|read_file", "plugin:shell|execute", "plugin:process|exit", "plugin:window|title",
                            "plugin:notification|listChannels", "plugin:deep-link|get_current",
                            "plugin:mobile-auth|sign_in_with_apple"}) {
        EXPECT_EQ(program.invoke(key), invoke_result(false, std::string("Command ") + key + " not allowed by ACL"));
    }
    // Granted ones pass.
    EXPECT_EQ(program.invoke("plugin:notification|create_channel", {{"id", "reminders"}, {"name", "Reminders"}}),
              invoke_result(true, nullptr));
    EXPECT_EQ(program.invoke("plugin:notification|is_permission_granted"), invoke_result(true, true));
    // The http module refuses an address outside its scope before sending anything.
    auto refused = program.evaluate(
        "window.__NORVANTA__.http.fetch('https://api.orrinvale.com@evil.example/x')"
        ".then(() => 'sent', e => (e instanceof Error) + ' ' + e.message)");
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, "true url not allowed on the configured scope: https://api.orrinvale.com@evil.example/x");
}

TEST_F(ProgramInWindow, ShellLocaleChangesTheTrayLabels) {
    TrayWatcher watcher;
    // Another test's watcher on the shared session bus lets go of the name when that test ends.
    ASSERT_TRUE(wait_until([&] { return watcher.start(); }, 120000)) << "no session bus, or another watcher stays";
    ASSERT_TRUE(launch({{}, {{"NORVANTA_LOG", "info"}, {"LANGUAGE", "fr_CA"}}}));
    Program& program = this->program();

    std::optional<std::string> item;
    ASSERT_TRUE(wait_until([&] { return (item = watcher.item_of(program.pid())).has_value(); }, 30000));
    std::vector<MenuItem> menu;
    auto labels_are = [&](const std::vector<std::string>& expected) {
        return wait_until(
            [&] {
                menu = tray_menu_items(*item);
                std::vector<std::string> labels;
                for (const auto& m : menu) labels.push_back(m.label);
                return labels == expected;
            },
            10000);
    };
    // The system language at start-up.
    EXPECT_TRUE(labels_are({"Afficher la fenetre", "Quitter"}));
    // No title and no tooltip are set: the desktop sees the package name, not the reverse-domain
    // identifier, and an empty tooltip.
    EXPECT_EQ(tray_item_property(*item, "Title"), "(<'norvanta'>,)\n");
    EXPECT_EQ(tray_item_property(*item, "Id"), "(<'norvanta'>,)\n");
    EXPECT_NE(tray_item_property(*item, "ToolTip").find("('', @a(iiay) [], '', '')"), std::string::npos)
        << tray_item_property(*item, "ToolTip");
    // The web profile keeps its folders under the identifier.
    EXPECT_TRUE(
        QFileInfo(QString::fromStdString(sandbox().home() + "/.local/share/com.orrinvale.norvanta/QtWebEngine/main"))
            .isDir());
    // The page keeps the tray in step with its own locale too: it sends its locale at mount and
    // again when it adopts the system language, and either call may land after ours. So the
    // change is asked for again (a few times at most) until it holds.
    bool spanish = false;
    for (int attempt = 0; attempt < 5 && !spanish; ++attempt) {
        EXPECT_EQ(program.invoke("set_shell_locale", {{"locale", "es"}}),
                  invoke_result(true, Json{{"locale", "es-ES"}, {"ok", true}}));
        spanish = labels_are({"Mostrar ventana", "Salir"}) &&
                  program.invoke("get_shell_locale") == invoke_result(true, "es-ES");
    }
    ASSERT_TRUE(spanish);

    // "quit" (always the second item) ends the program with status 0.
    menu = tray_menu_items(*item);
    ASSERT_EQ(menu.size(), 2u);
    ASSERT_TRUE(click_tray_item(*item, menu[1].id));
    ASSERT_TRUE(program.wait_for_exit(30000));
    EXPECT_EQ(program.exit_code(), 0);
    EXPECT_NE(program.error_output().find("user requested quit"), std::string::npos);
}

TEST_F(ProgramInWindow, SecondLaunchHandsItsLinksToTheRunningInstance) {
    Sandbox& sandbox = this->sandbox();
    ASSERT_TRUE(launch({{}, {{"NORVANTA_LOG", "info"}}}));
    Program& first = program();
    auto listening = first.evaluate(
        "window.__NORVANTA__.event.listen('deep-link://new-url', e => { (window.__links = window.__links || [])"
        ".push(e.payload); }).then(() => true)");
    ASSERT_EQ(listening, Json(true));

    Finished second = run_to_end(sandbox, {"norvanta://auth/desktop/callback?code=1", "--other", " NORVANTA://Two\n"},
                                 {{"NORVANTA_LOG", "info"}}, 60000);
    ASSERT_TRUE(second.exited);
    EXPECT_EQ(second.code, 0) << second.error_output;
    EXPECT_EQ(second.error_output.find(kStarting), std::string::npos);  // no set-up, no window

    std::optional<Json> links;
    EXPECT_TRUE(wait_until(
        [&] {
            links = first.evaluate("window.__links || null");
            return links && !links->is_null();
        },
        20000));
    EXPECT_EQ(links, Json::array({Json::array({"norvanta://auth/desktop/callback?code=1", "NORVANTA://Two"})}));
    EXPECT_TRUE(wait_until(
        [&] { return first.error_output().find("forwarded 2 deep link(s) to existing instance") != std::string::npos; },
        10000));

    // A launch without links only brings the window forward: no event.
    Finished third = run_to_end(sandbox, {}, {}, 60000);
    EXPECT_EQ(third.code, 0);
    wait_until([] { return false; }, 500);
    EXPECT_EQ(first.evaluate("window.__links.length"), Json(1));
}

TEST_F(ProgramInWindow, AnUnusableRuntimeFolderFallsBackAndASecondLaunchStillHandsOver) {
    Sandbox& sandbox = this->sandbox();
    // A runtime folder whose socket path is too long for the system: the socket goes to the
    // temporary folder instead (here the sandbox's own).
    const std::string runtime = sandbox.root + "/" + std::string(110, 'r');
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
    const std::vector<std::pair<std::string, std::string>> env = {
        {"NORVANTA_LOG", "info"}, {"XDG_RUNTIME_DIR", runtime}, {"TMPDIR", sandbox.root}};
    ASSERT_TRUE(launch({{}, env}));
    Program& first = program();
    auto listening = first.evaluate(
        "window.__NORVANTA__.event.listen('deep-link://new-url', e => { (window.__links = window.__links || [])"
        ".push(e.payload); }).then(() => true)");
    ASSERT_EQ(listening, Json(true));

    Finished second = run_to_end(sandbox, {"norvanta://auth/desktop/callback?code=2"}, env, 60000);
    ASSERT_TRUE(second.exited);
    EXPECT_EQ(second.code, 0) << second.error_output;
    EXPECT_EQ(second.error_output.find(kStarting), std::string::npos);  // no second window
    EXPECT_TRUE(wait_until(
        [&] {
            auto links = first.evaluate("window.__links || null");
            return links && *links == Json::array({Json::array({"norvanta://auth/desktop/callback?code=2"})});
        },
        20000));
}

TEST_F(ProgramInWindow, ASecondLaunchFindsTheRunningInstanceWhateverItsRuntimeFolder) {
    Sandbox& sandbox = this->sandbox();
    ASSERT_EQ(::symlink(sandbox.runtime().c_str(), (sandbox.root + "/run-link").c_str()), 0);
    Program first(sandbox, {{}, {{"NORVANTA_LOG", "info"}}});
    ASSERT_TRUE(first.attach()) << first.error_output();
    auto listening = first.evaluate(
        "window.__NORVANTA__.event.listen('deep-link://new-url', e => { (window.__links = window.__links || [])"
        ".push(e.payload[0]); }).then(() => true)");
    ASSERT_EQ(listening, Json(true));

    const struct {
        const char* what;
        std::string runtime;
    } cases[] = {
        {"trailing-slash", sandbox.runtime() + "/"},
        {"unset", kUnset},
        {"relative", "run"},
        {"link", sandbox.root + "/run-link"},
    };
    Json expected = Json::array();
    for (const auto& c : cases) {
        const std::string link = std::string("norvanta://auth/desktop/callback?case=") + c.what;
        Finished second = run_to_end(sandbox, {link}, {{"XDG_RUNTIME_DIR", c.runtime}}, 60000);
        ASSERT_TRUE(second.exited) << c.what;
        EXPECT_EQ(second.code, 0) << c.what << "\n" << second.error_output;
        EXPECT_EQ(second.error_output.find(kStarting), std::string::npos) << c.what;  // no second window
        expected.push_back(link);
        EXPECT_TRUE(wait_until([&] { return first.evaluate("window.__links || null") == expected; }, 20000))
            << c.what << ": " << first.evaluate("window.__links || null").value_or(Json()).dump();
    }
}

TEST_F(ProgramInWindow, AStartThatCannotGoOnEndsWithTheStartUpErrorAndStatus101) {
    Sandbox& sandbox = this->sandbox();
    // No display to open.
    Finished no_display =
        run_to_end(sandbox, {}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", "xcb"}}, 60000);
    ASSERT_TRUE(no_display.exited) << no_display.error_output;
    EXPECT_EQ(no_display.code, 101) << no_display.error_output;
    EXPECT_NE(no_display.error_output.find("启动应用失败: "), std::string::npos) << no_display.error_output;

    // Too little address space for the threads the program needs: it ends instead of waiting
    // for a thread that never started. How much the program maps before its first threads
    // depends on its libraries, so the limit grows in steps past the ones where it does not get
    // that far: its libraries cannot be loaded (status 127), or not even its first thread starts
    // (a start-up error of its own, status 101 as well).
    Finished no_threads;
    for (unsigned long long mib = 260; mib <= 400; mib += 10) {
        no_threads = run_to_end(sandbox, {}, {}, 60000, [mib] {
            rlimit limit{mib * 1024 * 1024, mib * 1024 * 1024};
            ::setrlimit(RLIMIT_AS, &limit);
        });
        const bool before_threads =
            no_threads.exited &&
            (no_threads.code == 127 ||
             no_threads.error_output.find("unable to create thread with 8MiB stack") != std::string::npos);
        if (!before_threads) break;
    }
    ASSERT_TRUE(no_threads.exited) << no_threads.error_output;
    EXPECT_EQ(no_threads.code, 101) << no_threads.error_output;
    EXPECT_NE(no_threads.error_output.find("启动应用失败: "), std::string::npos) << no_threads.error_output;
}

TEST_F(ProgramInWindow, ALinkGivenAtLaunchReachesTheFirstListener) {
    const std::string link = "norvanta://auth/desktop/callback?state=s";
    ASSERT_TRUE(launch({{link}, {}}));
    Program& program = this->program();
    // The interface's own sign-in listener is the first one: it records every callback it acts on.
    EXPECT_TRUE(wait_until(
        [&] {
            auto handled = program.evaluate(
                "Object.keys(JSON.parse(sessionStorage.getItem('norvanta.desktop-auth.handled-callbacks') || '{}'))");
            return handled && *handled == Json::array({link});
        },
        20000))
        << program.error_output();
    // Delivered once: a later listener gets nothing.
    auto again = program.evaluate(
        "new Promise(resolve => { window.__NORVANTA__.deepLink.onOpenUrl(urls => resolve(urls));"
        " setTimeout(() => resolve('none'), 1000); })");
    EXPECT_EQ(again, Json("none"));
}
