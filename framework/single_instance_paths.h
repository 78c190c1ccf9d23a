// Where the single-instance socket lives: a folder only the current user can enter.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "core/result.h"

namespace norvanta::framework {

struct InstancePaths {
    std::string dir;
    std::string socket;
    std::string lock;
};

// True when `path` is a real folder (not a link) owned by `uid` that no one else may enter.
bool is_private_dir(const std::string& path, uid_t uid);

// The folders where an instance listens (every one it can use) and where a later launch looks
// for one, in order: $XDG_RUNTIME_DIR when it is absolute and leads (through links too) to
// such a folder, then "<temp>/<identifier>-<uid>" (<temp> is $TMPDIR when absolute, else
// /tmp). The last is in every launch's list whatever its runtime folder, so a launch with
// another (or no) runtime folder still finds the running instance. A folder whose socket path
// would be too long is left out.
std::vector<InstancePaths> instance_path_candidates(const std::string& identifier,
                                                    const std::optional<std::string>& runtime_dir,
                                                    const std::optional<std::string>& temp_dir, uid_t uid);

// Makes sure a candidate's folder exists (created with mode 0700 when missing; refused when it
// exists with another owner or wider access) and that its lock file can be opened there. The
// lock file's descriptor, or why the folder cannot be used.
Result<int> open_instance_lock(const InstancePaths& paths, uid_t uid);

}  // namespace norvanta::framework
