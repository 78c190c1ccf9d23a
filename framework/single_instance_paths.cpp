#include "framework/single_instance_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace norvanta::framework {

bool is_private_dir(const std::string& path, uid_t uid) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == uid && (info.st_mode & 0077) == 0;
}

namespace {

bool absolute(const std::optional<std::string>& path) { return path && !path->empty() && (*path)[0] == '/'; }

std::string without_trailing_slashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::optional<std::string> real_path(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return std::nullopt;
    std::string out = resolved;
    std::free(resolved);
    return out;
}

// The path with its longest existing leading part resolved (links, "." and ".."), the rest as
// written: a folder not made yet gets the name it will have once made.
std::string resolved_path(const std::string& path) {
    std::string head = without_trailing_slashes(path), tail;
    while (!head.empty()) {
        if (auto resolved = real_path(head)) return *resolved == "/" && !tail.empty() ? tail : *resolved + tail;
        const auto slash = head.rfind('/');
        if (slash == std::string::npos) break;
        tail = head.substr(slash) + tail;
        head = slash == 0 ? "/" : head.substr(0, slash);
        if (head == "/" && tail.empty()) break;
    }
    return path;
}

std::optional<InstancePaths> paths_in(const std::string& dir, const std::string& stem) {
    InstancePaths paths{dir, dir + "/" + stem + ".instance", dir + "/" + stem + ".instance.lock",
                        dir + "/" + stem + ".instance.running"};
    if (paths.socket.size() >= sizeof(sockaddr_un{}.sun_path)) return std::nullopt;
    return paths;
}

// Creates the missing folders leading to `dir` (not `dir` itself) with owner-only access.
void make_parents(const std::string& dir) {
    for (auto slash = dir.find('/', 1); slash != std::string::npos; slash = dir.find('/', slash + 1))
        (void)::mkdir(dir.substr(0, slash).c_str(), 0700);
}

}  // namespace

std::string profile_key(const std::string& data_folder) {
    // FNV-1a: stable across builds and machines, which a standard library hash need not be.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : resolved_path(data_folder)) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::vector<InstancePaths> instance_path_candidates(const std::string& identifier, const std::string& data_folder,
                                                    const std::optional<std::string>& runtime_dir,
                                                    const std::optional<std::string>& temp_dir, uid_t uid) {
    std::vector<InstancePaths> candidates;
    auto add = [&](std::optional<InstancePaths> paths) {
        if (!paths) return;
        for (const auto& known : candidates)
            if (known.dir == paths->dir) return;
        candidates.push_back(std::move(*paths));
    };
    const std::string key = profile_key(data_folder);
    if (absolute(runtime_dir)) {
        // The folder itself, wherever links lead: the same folder given another way is the same place.
        if (auto dir = real_path(*runtime_dir); dir && is_private_dir(*dir, uid))
            add(paths_in(*dir, identifier + "-" + key));
    }
    const std::string data = resolved_path(data_folder);
    if (absolute(data)) {
        auto in_profile = paths_in(without_trailing_slashes(data) + "/instance", "main");
        if (in_profile) in_profile->make_parents = true;
        add(std::move(in_profile));
    }
    const std::string temp = without_trailing_slashes(absolute(temp_dir) ? *temp_dir : "/tmp");
    add(paths_in(temp + "/" + identifier + "-" + std::to_string(uid), key));
    return candidates;
}

Result<int> open_instance_lock(const InstancePaths& paths, uid_t uid) {
    if (paths.make_parents) make_parents(paths.dir);
    if (mkdir(paths.dir.c_str(), 0700) != 0 && errno != EEXIST)
        return fail("cannot create " + paths.dir + ": " + std::strerror(errno));
    if (!is_private_dir(paths.dir, uid)) return fail(paths.dir + " is not a private folder of this user");
    int lock = ::open(paths.lock.c_str(), O_CREAT | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0) return fail("cannot open " + paths.lock + ": " + std::strerror(errno));
    return lock;
}

Result<int> open_running_lock(const InstancePaths& paths) {
    int lock = ::open(paths.running.c_str(), O_CREAT | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0) return fail("cannot open " + paths.running + ": " + std::strerror(errno));
    return lock;
}

}  // namespace norvanta::framework
