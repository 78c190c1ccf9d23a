#include "framework/single_instance_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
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

std::optional<InstancePaths> paths_in(std::string dir, const std::string& identifier) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    InstancePaths paths{dir, dir + "/" + identifier + ".instance", dir + "/" + identifier + ".instance.lock"};
    if (paths.socket.size() >= sizeof(sockaddr_un{}.sun_path)) return std::nullopt;
    return paths;
}

}  // namespace

std::vector<InstancePaths> instance_path_candidates(const std::string& identifier,
                                                    const std::optional<std::string>& runtime_dir,
                                                    const std::optional<std::string>& temp_dir, uid_t uid) {
    std::vector<InstancePaths> candidates;
    auto add = [&](std::optional<InstancePaths> paths) {
        if (!paths) return;
        for (const auto& known : candidates)
            if (known.dir == paths->dir) return;
        candidates.push_back(std::move(*paths));
    };
    if (absolute(runtime_dir)) {
        // The folder itself, wherever links lead: the same folder given another way is the same place.
        if (char* resolved = ::realpath(runtime_dir->c_str(), nullptr)) {
            std::string dir = resolved;
            std::free(resolved);
            if (is_private_dir(dir, uid)) add(paths_in(dir, identifier));
        }
    }
    std::string temp = absolute(temp_dir) ? *temp_dir : "/tmp";
    while (temp.size() > 1 && temp.back() == '/') temp.pop_back();
    add(paths_in(temp + "/" + identifier + "-" + std::to_string(uid), identifier));
    return candidates;
}

Result<int> open_instance_lock(const InstancePaths& paths, uid_t uid) {
    if (mkdir(paths.dir.c_str(), 0700) != 0 && errno != EEXIST)
        return fail("cannot create " + paths.dir + ": " + std::strerror(errno));
    if (!is_private_dir(paths.dir, uid)) return fail(paths.dir + " is not a private folder of this user");
    int lock = ::open(paths.lock.c_str(), O_CREAT | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0) return fail("cannot open " + paths.lock + ": " + std::strerror(errno));
    return lock;
}

}  // namespace norvanta::framework
