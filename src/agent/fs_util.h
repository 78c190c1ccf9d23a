// File-system tests and listings used by the scans (symbolic links followed).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace norvanta::agent {

bool path_exists(const std::string& path);
bool is_directory(const std::string& path);
bool is_regular_file(const std::string& path);

// The names in a folder (without "." and ".."), in the order the file system gives;
// nullopt when the folder cannot be listed.
std::optional<std::vector<std::string>> list_folder(const std::string& path);

// The final component of a path ("a/b/" -> "b"); nullopt when there is none.
std::optional<std::string> final_component(const std::string& path);

// The part of a file name after its last dot; none for names without a dot and for names
// whose only dot is the first character (".py", ".DS_Store").
std::optional<std::string> file_extension(const std::string& name);

}  // namespace norvanta::agent
