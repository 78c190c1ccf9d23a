// SHA-256 and standard Base64, for the script hashes of a content-security policy.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace norvanta::packer {

std::array<std::uint8_t, 32> sha256(std::string_view data);
std::string base64(const std::uint8_t* data, std::size_t size);

// "'sha256-<base64 of the digest>'"
std::string csp_hash(std::string_view data);

}  // namespace norvanta::packer
