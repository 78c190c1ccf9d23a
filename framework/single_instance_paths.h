// Where the single-instance socket lives: folders only the current user can enter, and a name
// that belongs to one profile, so that an instance is found only by launches of the same user
// with the same profile.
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
    std::string lock;           // held by a launch while it looks for an instance (launches one at a time)
    std::string running;        // held by the instance for as long as its process lives
    bool make_parents = false;  // the folders leading to `dir` are made when missing (the data folder's)
};

// True when `path` is a real folder (not a link) owned by `uid` that no one else may enter.
bool is_private_dir(const std::string& path, uid_t uid);

// The profile's name in folders every profile of the user shares: a digest (16 hex digits) of
// where the app's data folder really is (its existing part with links resolved), so that the
// same folder given another way has the same name.
std::string profile_key(const std::string& data_folder);

// The folders where an instance listens (every one it can use) and where a later launch looks
// for one, in order:
//   "$XDG_RUNTIME_DIR/<identifier>-<key>.instance" when it is absolute and leads (through links
//     too) to a private folder of the user;
//   "<data folder>/instance/main.instance": the profile's own place, the same for every launch
//     of the profile whatever its runtime or temporary folder;
//   "<temp>/<identifier>-<uid>/<key>.instance" (<temp> is $TMPDIR when absolute, else /tmp).
// <key> is the profile key of `data_folder`. A folder whose socket path would be too long, or a
// data folder that is not absolute, is left out.
std::vector<InstancePaths> instance_path_candidates(const std::string& identifier, const std::string& data_folder,
                                                    const std::optional<std::string>& runtime_dir,
                                                    const std::optional<std::string>& temp_dir, uid_t uid);

// Makes sure a candidate's folder exists (created with mode 0700 when missing, with its missing
// parents where the candidate says so; refused when it is a link or exists with another owner or wider access) and
// that its lock file can be opened there. The lock file's descriptor, or why the folder cannot
// be used.
Result<int> open_instance_lock(const InstancePaths& paths, uid_t uid);

// Opens the candidate's running lock (in a folder `open_instance_lock` accepted); its descriptor.
Result<int> open_running_lock(const InstancePaths& paths);

}  // namespace norvanta::framework
