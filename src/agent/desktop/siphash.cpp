/*
 * Hashes a byte string with a 128-bit key given as two halves, which seed four words of state. The
 * input is absorbed eight bytes at a time, and a closing word carries the tail and the length.
 * Each word is xored into v3 before its c rounds and into v0 after them; d more rounds then mix
 * the state before it is folded into 64 bits.
 */
#include "agent/desktop/siphash.h"

namespace norvanta {
namespace {

// b must lie in 1..63, because shifting a 64-bit value by 64 is undefined.
constexpr std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct State {
    std::uint64_t v0, v1, v2, v3;

    void round() {
        v0 += v1;
        v1 = rotl(v1, 13);
        v1 ^= v0;
        v0 = rotl(v0, 32);
        v2 += v3;
        v3 = rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotl(v1, 17);
        v1 ^= v2;
        v2 = rotl(v2, 32);
    }
};

// Takes at most 8 bytes, lowest first whatever the host's byte order: 01 02 gives 0x0201, and n =
// 0 gives 0.
std::uint64_t read_le(const unsigned char* p, std::size_t n) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < n; ++i) value |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return value;
}

}  // namespace

std::uint64_t siphash(int c, int d, std::uint64_t k0, std::uint64_t k1, std::string_view bytes) {
    State s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
            k1 ^ 0x7465646279746573ULL};
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t length = bytes.size();
    const std::size_t whole = length - length % 8;
    for (std::size_t i = 0; i < whole; i += 8) {
        std::uint64_t m = read_le(data + i, 8);
        s.v3 ^= m;
        for (int r = 0; r < c; ++r) s.round();
        s.v0 ^= m;
    }
    // The tail is at most 7 bytes, so the top byte is free for the length modulo 256. This word is
    // absorbed even when the tail is empty.
    std::uint64_t last = (static_cast<std::uint64_t>(length & 0xFF) << 56) | read_le(data + whole, length - whole);
    s.v3 ^= last;
    for (int r = 0; r < c; ++r) s.round();
    s.v0 ^= last;
    s.v2 ^= 0xFF;
    for (int r = 0; r < d; ++r) s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace norvanta
