/*
 * Checks path resolution, content types, page policies and decoding against a small fixture
 * export. The same export is used in two forms: as a packed table linked into the test, and as
 * plain files on disk that show what decompression must give back. A change to the fixture files
 * therefore needs a matching table, and the literal counts and hashes below have to follow.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "config/assets.h"
#include "config/content_policy.h"

namespace norvanta::assets {
// Declared by hand, so name, namespace and return type must match the definition that is linked
// in.
const AssetTable& fixture_asset_table();
}

using namespace norvanta;
using namespace norvanta::assets;

namespace {

// Opened in binary mode so that no line ending is translated before the byte comparison. A file
// that cannot be opened gives an empty string, not an error.
std::string fixture_file(const std::string& key) {
    std::ifstream in(std::string(NORVANTA_FIXTURE_EXPORT) + key, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

const AssetTable& table() { return fixture_asset_table(); }

}  // namespace

TEST(Assets, ResolvesRequestPaths) {
    struct Case {
        const char* request;
        const char* key;
    };
    // Many rows end at "/index.html" because nothing else matched. "/today//" still has a slash
    // after one is removed, "/task/9f1c2b/other" has no counterpart in the placeholder export, and
    // "/tasks/9f1c2b" does not start with "task/".
    const Case cases[] = {
        {"/", "/index.html"},
        {"", "/index.html"},
        {"/index.html", "/index.html"},
        {"/today", "/today/index.html"},
        {"/today/", "/today/index.html"},
        {"/today/index.html", "/today/index.html"},
        {"/today/index.txt", "/today/index.txt"},
        {"/settings/local-runtime", "/settings/local-runtime/index.html"},
        {"/settings/local-runtime/", "/settings/local-runtime/index.html"},
        {"/no/such/page", "/index.html"},
        {"/today//", "/index.html"},
        {"/404.html", "/404.html"},
        {"/404", "/404.html"},
        {"/docs/a%20b.txt", "/docs/a b.txt"},
        {"/%74oday", "/today/index.html"},
        {"/today?x=1#top", "/today/index.html"},
        {"/.DS_Store", "/index.html"},
        // Dynamic routes answer their placeholder export for any id.
        {"/task/9f1c2b", "/task/__norvanta__/index.html"},
        {"/task/9f1c2b/", "/task/__norvanta__/index.html"},
        {"/task/9f1c2b?from=today", "/task/__norvanta__/index.html"},
        {"/task/9f1c2b/index.txt", "/task/__norvanta__/index.txt"},
        {"/task/a%20b", "/task/__norvanta__/index.html"},
        {"/task/__norvanta__", "/task/__norvanta__/index.html"},
        {"/journeys/j-42", "/journeys/__norvanta__/index.html"},
        {"/review/companion/s-7?back=%2Freview", "/review/companion/__norvanta__/index.html"},
        {"/task", "/index.html"},
        {"/task/9f1c2b/other", "/index.html"},
        {"/review/s-7", "/index.html"},
        {"/tasks/9f1c2b", "/index.html"},
    };
    for (const auto& c : cases) {
        auto asset = serve_asset(table(), c.request);
        // Stops the test before the result is dereferenced; the error text is evaluated only when
        // the check fails.
        ASSERT_TRUE(asset) << c.request << ": " << asset.error();
        EXPECT_EQ(asset->key, c.key) << c.request;
    }
}

TEST(Assets, ContentTypes) {
    struct Case {
        const char* request;
        const char* type;
    };
    // "/opengraph-image" has no extension, so its row passes only through the PNG signature in the
    // content.
    const Case cases[] = {
        {"/", "text/html"},
        {"/today/index.txt", "text/plain"},
        {"/app.js", "text/javascript"},
        {"/style.css", "text/css"},
        {"/data.json", "application/json"},
        {"/favicon.ico", "image/vnd.microsoft.icon"},
        {"/logo/norvanta-logo.svg", "image/svg+xml"},
        {"/logo/icon-192x192.png", "image/png"},
        {"/opengraph-image", "image/png"},
        {"/assets/sounds/timer.mp3", "audio/mpeg"},
        {"/manifest.webmanifest", "application/manifest+json"},
    };
    for (const auto& c : cases) {
        auto asset = serve_asset(table(), c.request);
        ASSERT_TRUE(asset) << c.request;
        EXPECT_EQ(asset->content_type, c.type) << c.request;
    }
    // ".bin" is in neither extension list, so these three calls depend on the bytes alone.
    EXPECT_EQ(content_type_for("/x.bin", "\x89PNG\r\n\x1a\n...."), "image/png");
    EXPECT_EQ(content_type_for("/x.bin", "\xff\xfb\x90\x00"), "audio/mpeg");
    EXPECT_EQ(content_type_for("/x.bin", "plain"), "application/octet-stream");
}

TEST(Assets, ServesFilesUnchangedAndPagesWithTheirPolicy) {
    for (const char* key : {"/today/index.txt", "/app.js", "/logo/icon-192x192.png", "/assets/sounds/timer.mp3",
                            "/favicon.ico", "/docs/a b.txt"}) {
        auto asset = serve_asset(table(), key);
        ASSERT_TRUE(asset) << key;
        EXPECT_EQ(asset->bytes, fixture_file(key)) << key;
        // For files other than HTML, serve_asset and get_asset must agree with the disk.
        EXPECT_EQ(get_asset(table(), key), fixture_file(key)) << key;
    }
    const std::string inline_hash = "'sha256-RaOiqvUwwmsMb4VJSbC7FpAdkn4+kmBXDLJseSXM6gI='";
    auto root = serve_asset(table(), "/");
    ASSERT_TRUE(root);
    std::vector<std::string_view> hashes{inline_hash};
    // The expected page is built with the same policy functions, so the check holds in development
    // and release builds alike. It fixes which hashes are passed, not the wording of the policy.
    EXPECT_EQ(root->bytes, config::with_content_security_policy(fixture_file("/index.html"),
                                                                config::content_security_policy(hashes)));
    EXPECT_NE(root->bytes.find("<head><meta http-equiv=\"Content-Security-Policy\""), std::string::npos);
    EXPECT_EQ(get_asset(table(), "/index.html"), fixture_file("/index.html"));
    // get_asset takes exact keys: the path that serve_asset would resolve to "/today/index.html"
    // finds nothing here.
    EXPECT_EQ(get_asset(table(), "/today"), std::nullopt);
}

TEST(Assets, IdenticalFilesShareOneStream) {
    // A missing key is recorded as a failure and a zeroed entry is returned, so the remaining
    // comparisons still run.
    auto entry = [](std::string_view key) {
        for (const auto& e : table().entries)
            if (e.key == key) return e;
        ADD_FAILURE() << key;
        return AssetEntry{};
    };
    EXPECT_EQ(entry("/404.html").offset, entry("/404/index.html").offset);
    EXPECT_EQ(entry("/logo/icon-192x192.png").offset, entry("/opengraph-image").offset);
    EXPECT_NE(entry("/404.html").offset, entry("/index.html").offset);
    // Both requests end at "/404.html", because the ".html" form is tried before "/index.html"
    // inside a directory.
    EXPECT_EQ(serve_asset(table(), "/404/")->bytes, serve_asset(table(), "/404.html")->bytes);
}

TEST(Assets, TableIndexAndHashes) {
    auto keys = asset_keys(table());
    // The binary searches depend on this order; an unsorted table would make existing keys seem
    // missing.
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(keys.size(), 21u);  // the hidden file is left out
    EXPECT_EQ(std::find(keys.begin(), keys.end(), "/.DS_Store"), keys.end());
    auto hashes = script_hashes_for_page(table(), "/index.html");
    ASSERT_EQ(hashes.size(), 2u);
    EXPECT_EQ(hashes[0], "'sha256-9hUkC99LmuWJ2mDhpwJyjcZbNK4XTtI6nwfmFzIjLsU='");  // /app.js
    EXPECT_EQ(hashes[1], "'sha256-RaOiqvUwwmsMb4VJSbC7FpAdkn4+kmBXDLJseSXM6gI='");  // its inline script
    // This page has no inline scripts, so only the one entry of the shared script list remains.
    EXPECT_EQ(script_hashes_for_page(table(), "/404.html").size(), 1u);
}

TEST(Assets, MissingRootPageIsReported) {
    // With no entries even the fallback to the root page fails, which is the way to reach the
    // error.
    AssetTable empty{};
    auto asset = serve_asset(empty, "/today/");
    ASSERT_FALSE(asset);
    // The message carries the path after clean-up: "/today/" loses its slashes, and "/" becomes
    // "index.html".
    EXPECT_EQ(asset.error(), "asset not found: today");
    EXPECT_EQ(serve_asset(empty, "/").error(), "asset not found: index.html");
}

TEST(Assets, PercentDecoding) {
    EXPECT_EQ(percent_decode_lossy("/a%20b"), "/a b");
    EXPECT_EQ(percent_decode_lossy("/caf%C3%A9"), "/caf\xC3\xA9");
    // The expected text is split in two because "A" is a hex digit and would otherwise be read as
    // part of the \xBD escape.
    EXPECT_EQ(percent_decode_lossy("/%FF%41"),
              "/\xEF\xBF\xBD"
              "A");
    // "zz" is not hex and "%4" is one digit short, so both stay literal.
    EXPECT_EQ(percent_decode_lossy("/%zz%4"), "/%zz%4");
    // E9 announces two more bytes, but "t" is not one of them: only E9 is replaced, and the valid
    // pair C3 A9 after it is kept.
    EXPECT_EQ(percent_decode_lossy("/%e9t%C3%A9"), "/\xEF\xBF\xBDt\xC3\xA9");
}
