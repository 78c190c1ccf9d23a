#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include "framework/single_instance_paths.h"

using namespace norvanta::framework;

namespace {

std::vector<std::string> sockets(const std::vector<InstancePaths>& candidates) {
    std::vector<std::string> out;
    for (const auto& c : candidates) out.push_back(c.socket);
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
    const std::string data = base + "/home/.local/share/app";  // not made yet
    const std::string key = profile_key(data);
    const std::string in_runtime = runtime + "/app-" + key + ".instance";
    const std::string in_profile = data + "/instance/main.instance";
    const std::string in_tmp = "/tmp/app-" + std::to_string(uid) + "/" + key + ".instance";
    const std::string in_base = base + "/app-" + std::to_string(uid) + "/" + key + ".instance";
    struct Case {
        std::optional<std::string> runtime;
        std::optional<std::string> temp;
        std::vector<std::string> expected;
    } cases[] = {
        {runtime, std::nullopt, {in_runtime, in_profile, in_tmp}},
        {runtime + "/", base + "/", {in_runtime, in_profile, in_base}},
        // a link leads to the folder itself; one to a folder others may enter is left out
        {link, base, {in_runtime, in_profile, in_base}},
        {open_link, base, {in_profile, in_base}},
        // a folder others may enter, a relative path, a socket path too long for the system
        {open_runtime, base, {in_profile, in_base}},
        {std::string("run"), std::string("tmp"), {in_profile, in_tmp}},
        {too_long, base, {in_profile, in_base}},
        {std::nullopt, too_long, {in_profile}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sockets(instance_path_candidates("app", data, c.runtime, c.temp, uid)), c.expected)
            << c.runtime.value_or("-") << " " << c.temp.value_or("-");

    // A data folder too deep for a socket path leaves the shared folders; a relative one is no place.
    EXPECT_EQ(sockets(instance_path_candidates("app", too_long + "/data", runtime, base, uid)).size(), 2u);
    EXPECT_EQ(sockets(instance_path_candidates("app", "home/.local/share/app", std::nullopt, base, uid)).size(), 1u);
}

// Launches with another profile (another data folder) never share a socket, even in the
// runtime and temporary folders they share; the same folder, however it is given, is one profile.
TEST(SingleInstancePaths, OneProfileOneSocket) {
    QTemporaryDir root;
    const std::string base = root.path().toStdString();
    ::mkdir((base + "/run").c_str(), 0700);
    ::mkdir((base + "/a").c_str(), 0700);
    ::symlink((base + "/a").c_str(), (base + "/a-link").c_str());
    const std::string key = profile_key(base + "/a/share/app");
    EXPECT_EQ(key.size(), 16u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
    for (const std::string same : {base + "/a/share/app/", base + "/a-link/share/app", base + "/a/./share/app"})
        EXPECT_EQ(profile_key(same), key) << same;
    for (const std::string other : {base + "/b/share/app", base + "/a/share/app2", base + "/a/share"})
        EXPECT_NE(profile_key(other), key) << other;

    const auto a = instance_path_candidates("app", base + "/a/share/app", base + "/run", base, ::getuid());
    const auto b = instance_path_candidates("app", base + "/b/share/app", base + "/run", base, ::getuid());
    ASSERT_EQ(a.size(), 3u);
    ASSERT_EQ(b.size(), 3u);
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NE(a[i].socket, b[i].socket);
    EXPECT_EQ(a[0].dir, b[0].dir);  // the shared folders stay shared
    EXPECT_EQ(a[2].dir, b[2].dir);
}

TEST(SingleInstancePaths, AFolderThatCannotHoldTheLockGivesItsReason) {
    QTemporaryDir root;
    const std::string base = root.path().toStdString();
    const uid_t uid = ::getuid();

    // The profile's place is made with its missing parents, owner-only.
    auto usable = instance_path_candidates("app", base + "/home/share/app", std::nullopt, base, uid).at(0);
    ASSERT_EQ(usable.dir, base + "/home/share/app/instance");
    auto lock = open_instance_lock(usable, uid);
    ASSERT_TRUE(lock) << lock.error();
    ::close(*lock);
    for (const std::string made : {base + "/home", base + "/home/share/app", usable.dir}) {
        struct stat info {};
        ASSERT_EQ(::stat(made.c_str(), &info), 0) << made;
        EXPECT_EQ(info.st_mode & 0777, 0700u) << made;
    }

    // A temporary folder that does not exist is not made.
    auto in_missing_temp =
        instance_path_candidates("app", base + "/home/share/app", std::nullopt, base + "/no-such-tmp", uid).at(1);
    EXPECT_FALSE(open_instance_lock(in_missing_temp, uid));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(base + "/no-such-tmp")));

    // A file where the folder should be.
    const std::string blocked = base + "/blocked";
    ::close(::open(blocked.c_str(), O_CREAT | O_WRONLY, 0600));
    InstancePaths in_file{blocked, blocked + "/app.instance", blocked + "/app.instance.lock"};
    auto refused = open_instance_lock(in_file, uid);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find(blocked), std::string::npos) << refused.error();

    // A folder someone else could use is never used: open to others, a link to a private
    // folder, and (where the test may give it away) a folder of another owner.
    const std::string shared = base + "/shared", mine = base + "/mine", link = base + "/link",
                      foreign = base + "/foreign";
    ::mkdir(shared.c_str(), 0777);
    ::chmod(shared.c_str(), 0777);
    ::mkdir(mine.c_str(), 0700);
    ::symlink(mine.c_str(), link.c_str());
    std::vector<std::string> squatted = {shared, link};
    if (::geteuid() == 0) {
        ::mkdir(foreign.c_str(), 0700);
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        squatted.push_back(foreign);
    }
    for (const auto& dir : squatted) {
        InstancePaths paths{dir, dir + "/app.instance", dir + "/app.instance.lock"};
        auto not_private = open_instance_lock(paths, uid);
        ASSERT_FALSE(not_private) << dir;
        EXPECT_EQ(not_private.error(), dir + " is not a private folder of this user");
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(paths.lock))) << dir;
    }
}
