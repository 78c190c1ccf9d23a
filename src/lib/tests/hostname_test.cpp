#include <gtest/gtest.h>

#include <cstring>

#include "lib/hostname.h"

using namespace norvanta;

TEST(Hostname, BufferRules) {
    struct Case {
        std::string buffer;
        std::string name;
    };
    const Case cases[] = {
        {std::string("box\0\0\0", 6), "box"},
        {std::string("a\0b", 3), "a"},                             // cut at the first zero byte
        {"no-zero", "no-zero"},                                    // the whole buffer
        {"caf\xC3\xA9", "caf\xC3\xA9"},                            // valid UTF-8 stays
        {"bad\xFFname", "bad\xEF\xBF\xBDname"},                    // invalid byte
        {"x\xE2\x82", "x\xEF\xBF\xBD"},                            // truncated sequence: one replacement
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate: one per byte
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong
    };
    for (const auto& c : cases) EXPECT_EQ(hostname_from_buffer(c.buffer), c.name) << c.buffer;
}

TEST(Hostname, ReadsIntoAZeroedBufferOfAtLeast256Bytes) {
    std::string long_name(255, 'h');
    std::size_t seen_size = 0;
    auto reader = [&](char* buffer, std::size_t size) {
        seen_size = size;
        std::memcpy(buffer, long_name.data(), std::min(size, long_name.size()));
        return 0;
    };
    EXPECT_EQ(read_hostname(64, reader), long_name);  // a small limit still allows 255 bytes
    EXPECT_EQ(seen_size, 255u);
    EXPECT_EQ(read_hostname(-1, reader), long_name);  // the system cannot tell
    EXPECT_EQ(read_hostname(1024, reader), long_name);
    EXPECT_EQ(seen_size, 1024u);
    EXPECT_EQ(read_hostname(255, [](char*, std::size_t) { return -1; }), "unknown");
}
