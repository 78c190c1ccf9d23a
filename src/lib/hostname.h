// The host name as get_system_info reports it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace norvanta {

// Text as UTF-8 with every malformed sequence replaced by U+FFFD (one per maximal invalid part).
std::string utf8_lossy(std::string_view bytes);

// The bytes up to the first zero byte (all when none), decoded lossily.
std::string hostname_from_buffer(std::string_view buffer);

// Asks the system through `read` (gethostname's shape) into a zeroed buffer of
// max(limit, 255) + 1 bytes; "unknown" when it fails. `limit` < 0 means the system cannot tell.
using HostnameReader = std::function<int(char* buffer, std::size_t size)>;
std::string read_hostname(long limit, const HostnameReader& read);

// The running system's host name.
std::string system_hostname();

}  // namespace norvanta
