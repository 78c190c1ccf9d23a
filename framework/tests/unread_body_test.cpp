#include "framework/http/unread_body.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace norvanta::framework;

namespace {

// The reads of `limit` bytes that empty a body made of `pieces`.
std::vector<std::string> reads_of(const std::vector<std::string>& pieces, qsizetype limit) {
    UnreadBody body;
    for (const auto& piece : pieces) body.append(QByteArray::fromStdString(piece));
    std::vector<std::string> reads;
    while (!body.empty()) {
        const std::size_t before = body.size();
        reads.push_back(body.take(limit).toStdString());
        EXPECT_EQ(body.size(), before - reads.back().size());
    }
    return reads;
}

// The same reads, each copied out of the body into a buffer of `limit` bytes.
std::vector<std::string> copies_of(const std::vector<std::string>& pieces, std::size_t limit) {
    UnreadBody body;
    for (const auto& piece : pieces) body.append(QByteArray::fromStdString(piece));
    std::vector<std::string> reads;
    std::string buffer(limit, '\0');
    while (!body.empty()) {
        const std::size_t before = body.size();
        const std::size_t copied = body.take_into(buffer.data(), limit);
        if (copied == 0) break;
        reads.push_back(buffer.substr(0, copied));
        EXPECT_EQ(body.size(), before - copied);
    }
    return reads;
}

}  // namespace

TEST(UnreadBody, ReadsJoinSmallPiecesAndSplitLargeOnesAtTheLimit) {
    struct Case {
        std::vector<std::string> pieces;
        qsizetype limit;
        std::vector<std::string> reads;
    };
    const Case cases[] = {
        {{"ab", "cd", "e"}, 4, {"abcd", "e"}},
        {{"ab", "cde"}, 4, {"abcd", "e"}},
        {{"abcdefghij"}, 4, {"abcd", "efgh", "ij"}},
        {{"a", "bcdefghi", "j"}, 3, {"abc", "def", "ghi", "j"}},
        {{"", "ab", ""}, 4, {"ab"}},
        {{"abc"}, 0, {"a", "b", "c"}},
        {{}, 4, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reads_of(c.pieces, c.limit), c.reads) << c.pieces.size() << " pieces";
        if (c.limit > 0) EXPECT_EQ(copies_of(c.pieces, std::size_t(c.limit)), c.reads) << c.pieces.size() << " pieces";
    }
}

// A piece the network layer hands over whole (a busy program takes a socket's bytes in large
// pieces) still reaches the page in reads of the limit.
TEST(UnreadBody, APieceOfManyMegabytesIsReadInBoundedReads) {
    UnreadBody body;
    body.append(QByteArray(48 << 20, 'x'));
    std::size_t reads = 0;
    while (!body.empty()) {
        ASSERT_EQ(body.take(1 << 20).size(), 1 << 20);
        ++reads;
    }
    EXPECT_EQ(reads, 48u);
    body.append("tail");
    body.clear();
    EXPECT_TRUE(body.empty());
    EXPECT_EQ(body.take(4), QByteArray());
}
