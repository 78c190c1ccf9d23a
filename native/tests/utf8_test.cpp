#include <gtest/gtest.h>

#include "native/text/utf8.h"

namespace norvanta::text {
namespace {

TEST(Utf8, LossyDecodingReplacesEachInvalidSequence) {
    EXPECT_EQ(utf8_lossy("ok \xC3\xA9"), "ok \xC3\xA9");
    EXPECT_EQ(utf8_lossy("a\xFF"
                         "b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(utf8_lossy("\xE2\x82"), "\xEF\xBF\xBD");  // truncated sequence: one replacement
    EXPECT_EQ(utf8_lossy("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
    EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));
    EXPECT_TRUE(is_valid_utf8("\xF0\x9F\x98\x80"));
}

TEST(Utf8, TrimsUnicodeWhiteSpaceOnly) {
    EXPECT_EQ(trim_unicode_white_space(" \t\n\u3000\u00a0x y\u2028\r "), "x y");
    EXPECT_EQ(trim_unicode_white_space("\u200bx"), "\u200bx");  // zero width space is not White_Space
    EXPECT_EQ(trim_unicode_white_space(" \u0085 "), "");
}

}  // namespace
}  // namespace norvanta::text
