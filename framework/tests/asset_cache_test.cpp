#include <gtest/gtest.h>

#include "framework/asset_cache.h"

using namespace norvanta;
using namespace norvanta::framework;

TEST(AssetCache, KeepsRecentAnswersWithinItsBytes) {
    int decoded = 0;
    auto serve = with_asset_cache(
        [&](std::string_view path) -> Result<ServedAsset> {
            ++decoded;
            if (path == "/missing") return fail("asset not found: /missing");
            // Each file is as long as its path's last character says (in bytes x 10).
            return ServedAsset{std::string(std::size_t(path.back() - '0') * 10, 'x'), "text/html"};
        },
        /*capacity_bytes=*/100, /*max_entry_bytes=*/60);

    struct Step {
        const char* path;
        int decoded_after;  // total decodes so far
    };
    const Step steps[] = {
        {"/a4", 1},      {"/a4", 1},       // the second request is answered from the cache
        {"/b5", 2},      {"/a4", 2},       // 90 bytes kept
        {"/c3", 3},                        // 120 > 100: the least recently used (b5) goes
        {"/a4", 3},      {"/b5", 4},       // a4 stayed, b5 is decoded again (and c3 goes)
        {"/d7", 5},      {"/d7", 6},       // 70 > 60 per file: never kept
        {"/missing", 7}, {"/missing", 8},  // failures are not kept
    };
    for (const auto& step : steps) {
        auto served = serve(step.path);
        if (std::string_view(step.path) != "/missing") {
            ASSERT_TRUE(served) << step.path;
            EXPECT_EQ(served->bytes.size(), std::size_t(step.path[2] - '0') * 10) << step.path;
            EXPECT_EQ(served->content_type, "text/html");
        } else {
            EXPECT_EQ(served.error(), "asset not found: /missing");
        }
        EXPECT_EQ(decoded, step.decoded_after) << step.path;
    }
}
