// SipHash with a configurable number of rounds (SipHash-c-d) over a byte string.
#pragma once

#include <cstdint>
#include <string_view>

namespace norvanta {

std::uint64_t siphash(int compression_rounds, int finalization_rounds, std::uint64_t k0, std::uint64_t k1,
                      std::string_view bytes);

// SipHash-1-3 with both keys zero.
inline std::uint64_t siphash13_zero_key(std::string_view bytes) { return siphash(1, 3, 0, 0, bytes); }

}  // namespace norvanta
