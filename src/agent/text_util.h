// Small text helpers shared by the agent runtime: Unicode white-space trimming, UTF-8
// checks and the lossy conversion used for file-system names.
#pragma once

#include <string>
#include <string_view>

namespace norvanta::agent {

bool is_valid_utf8(std::string_view text);

// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view text);

// The text without Unicode white space (White_Space property) at both ends.
std::string trim_white_space(std::string_view text);

// True when nothing but white space is left after trimming.
inline bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

// True when the text holds a white-space character anywhere.
bool contains_white_space(std::string_view text);

// Lower-cases ASCII letters only.
std::string ascii_lower(std::string_view text);

}  // namespace norvanta::agent
