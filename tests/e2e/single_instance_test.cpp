// One running instance per user and profile: a launch with another home opens its own window,
// and a folder of the temporary folder that someone else holds or can write is never used (the
// program neither ends for it nor loses its second launches).
#include <gtest/gtest.h>
#include <QDir>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "in_window.h"

using namespace e2e;

class SingleInstanceInWindow : public InWindow {};

namespace {

constexpr const char* kStarting = "澄序 Norvanta 启动中...";
constexpr const char* kIdentifier = "com.orrinvale.norvanta";

constexpr const char* kRecordLinks =
    "window.__NORVANTA__.event.listen('deep-link://new-url', e => { (window.__links = window.__links || [])"
    ".push(e.payload[0]); }).then(() => true)";

using Env = std::vector<std::pair<std::string, std::string>>;

Env with(Env env, const Env& more) {
    env.insert(env.end(), more.begin(), more.end());
    return env;
}

// A second launch of `env` with `link`: it hands the link over (status 0, no window of its own).
void expect_handed_over(const Sandbox& sandbox, Program& first, const Env& env, const std::string& link, Json& expected,
                        const std::string& what) {
    Finished second = run_to_end(sandbox, {link}, with(env, {{"NORVANTA_LOG", "info"}}), 60000);
    ASSERT_TRUE(second.exited) << what;
    EXPECT_EQ(second.code, 0) << what << "\n" << second.error_output;
    EXPECT_EQ(second.error_output.find(kStarting), std::string::npos) << what;  // no second window
    expected.push_back(link);
    EXPECT_TRUE(wait_until([&] { return first.evaluate("window.__links || null") == expected; }, 20000))
        << what << ": " << first.evaluate("window.__links || null").value_or(Json()).dump();
}

}  // namespace

TEST_F(SingleInstanceInWindow, ALaunchWithAnotherHomeOpensItsOwnWindow) {
    Sandbox& sandbox = this->sandbox();
    ASSERT_TRUE(launch());
    Program& first = program();
    ASSERT_EQ(first.evaluate(kRecordLinks), Json(true));

    // Same user, same runtime and temporary folders, another home: another profile.
    const std::string other = sandbox.root + "/other-home";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(other)));
    Program second(sandbox, {{},
                             {{"HOME", other},
                              {"XDG_DATA_HOME", other + "/.local/share"},
                              {"XDG_CONFIG_HOME", other + "/.config"},
                              {"XDG_CACHE_HOME", other + "/.cache"}}});
    ASSERT_TRUE(second.attach()) << second.error_output();
    EXPECT_TRUE(second.running());

    // A launch of the first profile still reaches the first window, and only it.
    Json expected = Json::array();
    expect_handed_over(sandbox, first, {}, "norvanta://auth/desktop/callback?home=first", expected, "first home");
    EXPECT_EQ(second.evaluate(kRecordLinks), Json(true));
    Finished again = run_to_end(sandbox, {"norvanta://auth/desktop/callback?home=again"},
                                {{"HOME", other},
                                 {"XDG_DATA_HOME", other + "/.local/share"},
                                 {"XDG_CONFIG_HOME", other + "/.config"},
                                 {"XDG_CACHE_HOME", other + "/.cache"}},
                                60000);
    EXPECT_EQ(again.code, 0) << again.error_output;
    EXPECT_TRUE(wait_until(
        [&] {
            return second.evaluate("window.__links || null") ==
                   Json::array({"norvanta://auth/desktop/callback?home=again"});
        },
        20000));
    EXPECT_EQ(first.evaluate("window.__links || null"), expected);
}

TEST_F(SingleInstanceInWindow, ASquattedTemporaryFolderIsNeverUsed) {
    struct Case {
        const char* what;
        std::function<bool(const std::string& squatted, const std::string& elsewhere)> make;
    };
    std::vector<Case> cases = {
        {"open to everyone",
         [](const std::string& squatted, const std::string&) {
             return ::mkdir(squatted.c_str(), 0777) == 0 && ::chmod(squatted.c_str(), 0777) == 0;
         }},
        {"a link to another folder",
         [](const std::string& squatted, const std::string& elsewhere) {
             return ::mkdir(elsewhere.c_str(), 0700) == 0 && ::symlink(elsewhere.c_str(), squatted.c_str()) == 0;
         }},
    };
    // A folder of another user (only root may give a folder away).
    if (::geteuid() == 0)
        cases.push_back({"another user's", [](const std::string& squatted, const std::string&) {
                             return ::mkdir(squatted.c_str(), 0700) == 0 &&
                                    ::chown(squatted.c_str(), 65534, 65534) == 0;
                         }});
    for (const auto& c : cases) {
        next_run();
        Sandbox& sandbox = this->sandbox();
        const std::string temp = sandbox.root + "/tmp";
        ASSERT_EQ(::mkdir(temp.c_str(), 0700), 0);
        const std::string squatted = temp + "/" + kIdentifier + "-" + std::to_string(::getuid());
        const std::string elsewhere = sandbox.root + "/elsewhere";
        ASSERT_TRUE(c.make(squatted, elsewhere)) << c.what;

        // No runtime folder: the temporary folder would be the only shared place.
        const Env env = {{"XDG_RUNTIME_DIR", kUnset}, {"TMPDIR", temp}};
        ASSERT_TRUE(launch({{}, with(env, {{"NORVANTA_LOG", "info"}})})) << c.what;
        Program& first = program();
        ASSERT_EQ(first.evaluate(kRecordLinks), Json(true)) << c.what;

        Json expected = Json::array();
        expect_handed_over(sandbox, first, env, std::string("norvanta://auth/desktop/callback?same=") + c.what,
                           expected, c.what);
        // Another temporary folder that exists, still no runtime folder.
        const std::string other_temp = sandbox.root + "/other-tmp";
        ::mkdir(other_temp.c_str(), 0700);
        expect_handed_over(sandbox, first, {{"XDG_RUNTIME_DIR", kUnset}, {"TMPDIR", other_temp}},
                           std::string("norvanta://auth/desktop/callback?other-temp=") + c.what, expected, c.what);

        // Nothing of the program went into the squatted folder (or where its link leads).
        EXPECT_TRUE(
            QDir(QString::fromStdString(squatted)).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            << c.what;
    }
}
