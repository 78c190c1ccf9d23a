#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>

#include "framework/single_instance_paths.h"

using namespace norvanta::framework;

namespace {

std::vector<std::string> dirs(const std::vector<InstancePaths>& candidates) {
    std::vector<std::string> out;
    for (const auto& c : candidates) out.push_back(c.dir);
    return out;
}

}  // namespace

TEST(SingleInstancePaths, CandidatesInOrder) {
    QTemporaryDir root;
    const std::string base = root.path().toStdString();
    const std::string runtime = base + "/run";
    const std::string open_runtime = base + "/open";
    ::mkdir(runtime.c_str(), 0700);
    ::mkdir(open_runtime.c_str(), 0755);
    const std::string too_long = base + "/" + std::string(120, 'x');
    const std::string link = base + "/link", open_link = base + "/open-link";
    ::symlink(runtime.c_str(), link.c_str());
    ::symlink(open_runtime.c_str(), open_link.c_str());
    const uid_t uid = ::getuid();
    struct Case {
        std::optional<std::string> runtime;
        std::optional<std::string> temp;
        std::vector<std::string> expected;
    } cases[] = {
        {runtime, std::nullopt, {runtime, "/tmp/app-" + std::to_string(uid)}},
        {runtime + "/", base + "/", {runtime, base + "/app-" + std::to_string(uid)}},
        // a link leads to the folder itself; one to a folder others may enter is left out
        {link, base, {runtime, base + "/app-" + std::to_string(uid)}},
        {open_link, base, {base + "/app-" + std::to_string(uid)}},
        // a folder others may enter, a relative path, a socket path too long for the system
        {open_runtime, base, {base + "/app-" + std::to_string(uid)}},
        {std::string("run"), std::string("tmp"), {"/tmp/app-" + std::to_string(uid)}},
        {too_long, base, {base + "/app-" + std::to_string(uid)}},
        {std::nullopt, too_long, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dirs(instance_path_candidates("app", c.runtime, c.temp, uid)), c.expected)
            << c.runtime.value_or("-") << " " << c.temp.value_or("-");
}

TEST(SingleInstancePaths, AFolderThatCannotHoldTheLockGivesItsReason) {
    QTemporaryDir root;
    const std::string base = root.path().toStdString();
    const uid_t uid = ::getuid();

    auto usable = instance_path_candidates("app", std::nullopt, base, uid).at(0);
    auto lock = open_instance_lock(usable, uid);
    ASSERT_TRUE(lock) << lock.error();
    ::close(*lock);
    struct stat info {};
    ASSERT_EQ(::stat(usable.dir.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A file where the folder should be.
    const std::string blocked = base + "/blocked";
    ::close(::open(blocked.c_str(), O_CREAT | O_WRONLY, 0600));
    InstancePaths in_file{blocked, blocked + "/app.instance", blocked + "/app.instance.lock"};
    auto refused = open_instance_lock(in_file, uid);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find(blocked), std::string::npos) << refused.error();

    // A folder of wider access is never used.
    const std::string shared = base + "/shared";
    ::mkdir(shared.c_str(), 0777);
    ::chmod(shared.c_str(), 0777);
    InstancePaths in_shared{shared, shared + "/app.instance", shared + "/app.instance.lock"};
    auto not_private = open_instance_lock(in_shared, uid);
    ASSERT_FALSE(not_private);
    EXPECT_EQ(not_private.error(), shared + " is not a private folder of this user");
}
