#include <gtest/gtest.h>

#include "core/peer_json.h"

using namespace norvanta;

namespace {

const std::string kFffd = "\xEF\xBF\xBD";

}  // namespace

// Each text is a JSON string literal as a peer may write it; a lone half of a surrogate pair reads
// as U+FFFD, as the engine's JSON.parse shows it, and nothing else changes.
TEST(PeerJson, LoneSurrogateEscapesReadAsReplacementCharacters) {
    struct Case {
        std::string text;      // JSON text
        std::string expected;  // the string it reads as
    };
    const Case cases[] = {
        {R"("lone \ud800 high")", "lone " + kFffd + " high"},
        {R"("lone \uDC00 low")", "lone " + kFffd + " low"},
        {R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80"},  // a pair, either case
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
        {R"("\uD83D\uD83D\uDE00")", kFffd + "\xF0\x9F\x98\x80"},  // high, then a pair
        {R"("\uD83D\uD83D")", kFffd + kFffd},                     // high + high
        {R"("\uDE00\uD83D")", kFffd + kFffd},                     // low before high is no pair
        {R"("end\uD800")", "end" + kFffd},                        // at the end of the string
        {R"("\uD800")", kFffd},
        {R"("cut \uD83D\n\uDE00")", "cut " + kFffd + "\n" + kFffd},  // halves split by another escape
        {R"("\uD83Dx\uDE00")", kFffd + "x" + kFffd},
        {R"("\\uD800")", "\\uD800"},      // an escaped backslash, then text
        {R"("\\\uD800")", "\\" + kFffd},  // an escaped backslash, then an escape
        {R"("\\\\uD800")", "\\\\uD800"},
        {R"("\"\uDBFF\"")", "\"" + kFffd + "\""},
        {R"("\u00e9\uFFFD\u0041")", "\xC3\xA9" + kFffd + "A"},  // other escapes untouched
        {R"("\uD7FF")", "\xED\x9F\xBF"},                        // just below the surrogates
        {R"("\uE000")", "\xEE\x80\x80"},                        // just above
    };
    for (const auto& c : cases) {
        auto value = read_peer_json(c.text);
        ASSERT_TRUE(value) << c.text << ": " << value.error();
        ASSERT_TRUE(value->is_string()) << c.text;
        EXPECT_EQ(value->get<std::string>(), c.expected) << c.text;
    }
}

TEST(PeerJson, OneBadCharacterCostsOneCharacter) {
    // One server's name and one tool's description with a lone surrogate: every other entry is read.
    auto value = read_peer_json(R"({"ok":true,"result":{"servers":[{"name":"good","tools":["a"]},)"
                                R"({"name":"bad \ud800","tools":["b \udfff c"]}]}})");
    ASSERT_TRUE(value) << value.error();
    const Json& servers = (*value)["result"]["servers"];
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_EQ(servers[0]["name"], "good");
    EXPECT_EQ(servers[1]["name"], "bad " + kFffd);
    EXPECT_EQ(servers[1]["tools"][0], "b " + kFffd + " c");
    // Keys are read the same way.
    auto key = read_peer_json(R"({"k\udc00":1})");
    ASSERT_TRUE(key) << key.error();
    EXPECT_TRUE(key->contains("k" + kFffd));
}

TEST(PeerJson, TextsWithoutLoneSurrogatesAreLeftAsTheyAre) {
    for (const std::string text :
         {R"({"a":"\\u\\"})", R"("\uD83D\uDE00")", "[1,2]", "", "\\", R"("\u12")", R"("\uD80)"})
        EXPECT_FALSE(lone_surrogate_escapes_replaced(text)) << text;
    // The rewrite keeps every position: only the six characters of each lone escape change.
    EXPECT_EQ(lone_surrogate_escapes_replaced(R"(["\ud800",'\udc00'])"), R"(["\uFFFD",'\uFFFD'])");
}

TEST(PeerJson, WhatIsNotJsonStillFailsWithTheReadersMessage) {
    for (const std::string text : {R"({"a":)", R"("\uD80")", R"({"a":1} {})", "\\uD800", R"("\uD800)"}) {
        auto value = read_peer_json(text);
        ASSERT_FALSE(value) << text;
        EXPECT_EQ(value.error().find("[json.exception"), std::string::npos) << value.error();
        EXPECT_FALSE(value.error().empty());
    }
}
