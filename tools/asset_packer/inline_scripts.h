// The inline scripts of an HTML page: the text of every <script> element without a
// "src" attribute.
#pragma once

#include <string_view>
#include <vector>

namespace norvanta::packer {

std::vector<std::string_view> inline_scripts(std::string_view html);

}  // namespace norvanta::packer
