/*
 * Checks the hash strings against fixed digests and the script extraction against one page of
 * mixed tags.
 */
#include <gtest/gtest.h>

#include <string>

#include "inline_scripts.h"
#include "sha256.h"

using namespace norvanta::packer;

// SHA-256 padding adds at least 9 bytes to 64-byte blocks: 55 bytes just fit one block, 56 spill
// into a second, and 64 need a second for padding alone.
TEST(PackerHash, MatchesKnownDigestsAcrossBlockBoundaries) {
    struct Case {
        std::string data;
        std::string hash;
    };
    const Case cases[] = {
        {"", "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='"},
        {"abc", "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='"},
        {"console.log(1)", "'sha256-CihokcEcBW4atb/CW/XWsvWwbTjqwQlE9nj9ii5ww5M='"},
        {std::string(1000, 'a'), "'sha256-Qe3s5C1j6Nm/UVqbppMuHCDLyfWl0TRkWttdsblzfqM='"},
        {std::string(55, 'a'), "'sha256-n0OQ+NMMLdkuyfCVtl4rmumwqSWlJY4kHJ8ekQ9zQxg='"},
        {std::string(56, 'a'), "'sha256-s1Q5pKxvCUi21vnjxq8PX1kM4g8b3nCQ73lwaG7Gc4o='"},
        {std::string(64, 'a'), "'sha256-/+BU/nrgy23GXDr5th1SCfQ5hR20PQulmXM33xVGaOs='"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(csp_hash(c.data), c.hash) << c.data.size();
        // 32 digest bytes give 44 Base64 characters; "'sha256-" adds 8 and the closing quote 1,
        // making 53.
        EXPECT_EQ(csp_hash(c.data).size(), 53u);
    }
}

TEST(PackerInlineScripts, TakesOnlyScriptsWithoutSource) {
    const std::string html =
        "<html><head><script type=\"module\" crossorigin src=\"/a.js\" async></script>"
        "<SCRIPT>one()</SCRIPT><script data-x='a>b'>two()</script>"
        "<scripts>not a script</scripts><script data-src=\"x\">three()</script>"
        "<script\nsrc=/b.js></script></head></html>";
    auto scripts = inline_scripts(html);
    // ASSERT stops the test here on a wrong count, so the indexing below stays in range.
    ASSERT_EQ(scripts.size(), 3u);
    EXPECT_EQ(scripts[0], "one()");
    EXPECT_EQ(scripts[1], "two()");
    EXPECT_EQ(scripts[2], "three()");
}
