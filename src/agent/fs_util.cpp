/*
 * Answers questions about paths: the first four functions ask the file system afresh on each call,
 * while the last two work on the text alone.
 */
#include "agent/fs_util.h"

#include <dirent.h>
#include <sys/stat.h>

namespace norvanta::agent {

// A failed stat counts as absent whatever the reason, so a dangling link or a folder that may not
// be searched also gives false.
bool path_exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool is_directory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool is_regular_file(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<std::vector<std::string>> list_folder(const std::string& path) {
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) return std::nullopt;
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir)) {
        // Copied at once, because the next readdir may overwrite the entry.
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        names.push_back(std::move(name));
    }
    ::closedir(dir);
    return names;
}

std::optional<std::string> final_component(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    auto slash = trimmed.rfind('/');
    std::string last = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    // "/" leaves an empty component here, and "a/.." ends in one that names no entry of its own;
    // both give nullopt.
    if (last.empty() || last == "." || last == ".." || last == "/") return std::nullopt;
    return last;
}

// "a.tar.gz" gives "gz", and "name." gives an empty string, which is different from having no
// extension.
std::optional<std::string> file_extension(const std::string& name) {
    auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return std::nullopt;
    return name.substr(dot + 1);
}

}  // namespace norvanta::agent
