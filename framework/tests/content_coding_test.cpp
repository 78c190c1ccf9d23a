#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/http/content_coding.h"
#include "framework/tests/coded_bodies.h"

using namespace norvanta::framework;
using norvanta::framework::testing::zlib_coded;

namespace {

std::string coded(const std::string& body, const std::string& coding) {
    if (coding == "gzip" || coding == "x-gzip") return zlib_coded(body, 31);
    if (coding == "deflate") return zlib_coded(body, 15);
    if (coding == "raw-deflate") return zlib_coded(body, -15);
    if (coding == "br") {
        std::size_t size = BrotliEncoderMaxCompressedSize(body.size());
        std::string out(size, '\0');
        BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, body.size(),
                              reinterpret_cast<const uint8_t*>(body.data()), &size,
                              reinterpret_cast<uint8_t*>(out.data()));
        out.resize(size);
        return out;
    }
    return body;
}

struct Decoded {
    bool ok = true;
    std::string body;
};

// `bytes` fed in pieces of `piece` bytes, each decoded in takes of `piece` bytes at most.
Decoded decode(const AnswerHead& head, const std::string& bytes, std::size_t piece) {
    ContentDecoder decoder(head);
    Decoded got;
    auto take_all = [&] {
        while (got.ok && decoder.pending()) {
            const std::size_t before = got.body.size();
            got.ok = decoder.take(got.body, piece);
            if (got.body.size() - before > piece) ADD_FAILURE() << "a take past its bound";
            if (got.body.size() == before) break;
        }
    };
    for (std::size_t at = 0; at < bytes.size() && got.ok; at += piece) {
        decoder.add(std::string_view(bytes).substr(at, piece));
        take_all();
    }
    got.ok = got.ok && decoder.finish();
    return got;
}

}  // namespace

// Codings stacked in any number and spread over fields are undone last first; a name that is
// no coding a browser knows leaves every byte as it came.
TEST(ContentCoding, UndoesTheCodingsABrowserUndoes) {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "line " + std::to_string(i) + "\n";
    struct Case {
        std::vector<std::string> fields;   // Content-Encoding values
        std::vector<std::string> applied;  // in order
        bool decoded;                      // false: the bytes are handed on as they are
    };
    const Case cases[] = {
        {{"gzip"}, {"gzip"}, true},
        {{"x-gzip"}, {"gzip"}, true},
        {{"deflate"}, {"deflate"}, true},
        {{"deflate"}, {"raw-deflate"}, true},
        {{"br"}, {"br"}, true},
        {{"GZIP, Br"}, {"gzip", "br"}, true},
        {{"gzip, gzip, gzip, gzip, gzip, gzip, gzip, gzip"},
         {"gzip", "gzip", "gzip", "gzip", "gzip", "gzip", "gzip", "gzip"},
         true},
        {{"gzip", "deflate", "br"}, {"gzip", "deflate", "br"}, true},
        {{"identity"}, {}, false},
        {{"zstd"}, {}, false},
        {{"gzip, x-unknown"}, {"gzip"}, false},
        {{}, {}, false},
    };
    for (const Case& c : cases) {
        AnswerHead head{200, "OK", {}};
        for (const auto& value : c.fields) head.headers.emplace_back("Content-Encoding", value);
        std::string bytes = text;
        for (const auto& coding : c.applied) bytes = coded(bytes, coding);
        for (std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(1000), bytes.size()}) {
            const Decoded got = decode(head, bytes, piece);
            const std::string what =
                (c.fields.empty() ? "none" : c.fields.front()) + " in pieces of " + std::to_string(piece);
            ASSERT_TRUE(got.ok) << what;
            EXPECT_EQ(got.body, c.decoded ? text : bytes) << what;
        }
    }
}

// Coded bytes that expand a thousandfold, and again, come out in takes of the caller's size:
// what is held decoded never grows with the expansion.
TEST(ContentCoding, DecodedBytesComeOutInBoundedTakes) {
    const std::string zeros(std::size_t(32) << 20, '\0');
    const std::string twice = coded(coded(zeros, "gzip"), "gzip");
    ASSERT_LT(twice.size(), std::size_t(64) << 10);
    ContentDecoder decoder(AnswerHead{200, "OK", {{"Content-Encoding", "gzip, gzip"}}});
    decoder.add(twice);
    std::size_t total = 0;
    std::string out;
    while (decoder.pending()) {
        out.clear();
        ASSERT_TRUE(decoder.take(out, std::size_t(1) << 20));
        ASSERT_LE(out.size(), std::size_t(1) << 20);
        if (out.empty()) break;
        total += out.size();
    }
    EXPECT_EQ(total, zeros.size());
    EXPECT_TRUE(decoder.finish());
}

TEST(ContentCoding, FailsWhatCannotBeDecoded) {
    const AnswerHead gzip{200, "OK", {{"Content-Encoding", "gzip"}}};
    EXPECT_FALSE(decode(gzip, "plainly not gzip", 4).ok);
    const std::string whole = coded(std::string(10000, 'a') + "end", "gzip");
    EXPECT_FALSE(decode(gzip, whole.substr(0, whole.size() / 2), 4).ok) << "cut short";
    EXPECT_TRUE(decode(gzip, "", 4).ok) << "an empty body";
    EXPECT_FALSE(decode(AnswerHead{200, "OK", {{"Content-Encoding", "br"}}}, "\xff\xff\xff\xff", 4).ok);
}
