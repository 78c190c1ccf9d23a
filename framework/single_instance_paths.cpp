#include "framework/single_instance_paths.h"

#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>

namespace norvanta::framework {

bool is_private_dir(const std::string& path, uid_t uid) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == uid && (info.st_mode & 0077) == 0;
}

Result<InstancePaths> instance_paths(const std::string& identifier, const std::optional<std::string>& runtime_dir,
                                     uid_t uid) {
    std::string dir;
    if (runtime_dir && !runtime_dir->empty() && (*runtime_dir)[0] == '/' && is_private_dir(*runtime_dir, uid)) {
        dir = *runtime_dir;
    } else {
        dir = "/tmp/" + identifier + "-" + std::to_string(uid);
        if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
            return fail("cannot create " + dir + ": " + std::strerror(errno));
        if (!is_private_dir(dir, uid)) return fail(dir + " is not a private folder of this user");
    }
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    InstancePaths paths{dir, dir + "/" + identifier + ".instance", dir + "/" + identifier + ".instance.lock"};
    if (paths.socket.size() >= sizeof(sockaddr_un{}.sun_path)) return fail("socket path too long: " + paths.socket);
    return paths;
}

}  // namespace norvanta::framework
