// Where the single-instance socket lives: a folder only the current user can enter.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

#include "core/result.h"

namespace norvanta::framework {

struct InstancePaths {
    std::string dir;
    std::string socket;
    std::string lock;
};

// True when `path` is a real folder (not a link) owned by `uid` that no one else may enter.
bool is_private_dir(const std::string& path, uid_t uid);

// $XDG_RUNTIME_DIR when it is such a folder, else "/tmp/<identifier>-<uid>" (created with
// mode 0700 when missing, refused when it exists with another owner or wider access).
Result<InstancePaths> instance_paths(const std::string& identifier, const std::optional<std::string>& runtime_dir,
                                     uid_t uid);

}  // namespace norvanta::framework
