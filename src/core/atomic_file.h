// Replacing a file's content in one step.
#pragma once

#include <string>

#include "core/result.h"

namespace norvanta {

// Writes the bytes to the path atomically: a temporary file beside it (".<name>.XXXXXX"),
// synced, then renamed over the path. The file is readable by its owner only. The error is
// "Failed to write <path>: <system message>".
Status write_file_atomically(const std::string& path, const std::string& bytes);

}  // namespace norvanta
