#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/http/message_framing.h"

using namespace norvanta::framework;

namespace {

struct Framed {
    AnswerBodyReader::Step step;
    std::string body;
    std::string error;
};

// `pieces` one after another, then the connection's end when `closes`.
Framed frame(const AnswerHead& head, const std::vector<std::string>& pieces, bool closes,
             const std::string& method = "GET") {
    AnswerBodyReader reader(head, method);
    Framed framed{AnswerBodyReader::Step::More, "", ""};
    for (const std::string& piece : pieces) {
        framed.step = reader.add(piece, framed.body);
        if (framed.step != AnswerBodyReader::Step::More) break;
    }
    if (framed.step == AnswerBodyReader::Step::More && closes) framed.step = reader.end();
    framed.error = reader.error();
    return framed;
}

AnswerHead head(int status, std::vector<std::pair<std::string, std::string>> fields) {
    return AnswerHead{status, "", std::move(fields)};
}

}  // namespace

// The body ends where its length, its last chunk or the connection says; bytes past it are no
// part of it, and a body cut short is a failure, never a shorter body.
TEST(MessageFraming, TheBodyEndsWhereTheAnswerSays) {
    using Step = AnswerBodyReader::Step;
    struct Case {
        const char* what;
        AnswerHead head;
        std::vector<std::string> pieces;
        bool closes;
        Step step;
        std::string body;
        std::string method = "GET";
    };
    const Case cases[] = {
        {"a length", head(200, {{"Content-Length", "5"}}), {"he", "llo", "extra"}, false, Step::Done, "hello"},
        {"a length said twice alike", head(200, {{"Content-Length", "2, 2"}}), {"ab"}, false, Step::Done, "ab"},
        {"a length cut short", head(200, {{"Content-Length", "5"}}), {"hel"}, true, Step::Failed, "hel"},
        {"no length: up to the end", head(200, {}), {"a", "b"}, true, Step::Done, "ab"},
        {"chunks in pieces of any size",
         head(200, {{"Transfer-Encoding", "chunked"}}),
         {"3\r\nab", "c\r\n1", "0;x=1\r\n", "0123456789abcdef\r\n", "0\r\nTrailer: 1\r\n\r\n", "junk"},
         false,
         Step::Done,
         "abc0123456789abcdef"},
        {"chunks over a length",
         head(200, {{"Transfer-Encoding", "gzip, chunked"}, {"Content-Length", "1"}}),
         {"2\nab\n0\n\n"},
         false,
         Step::Done,
         "ab"},
        {"chunks cut short", head(200, {{"Transfer-Encoding", "chunked"}}), {"5\r\nab"}, true, Step::Failed, "ab"},
        {"a chunk size that is no number",
         head(200, {{"Transfer-Encoding", "chunked"}}),
         {"zz\r\n"},
         false,
         Step::Failed,
         ""},
        {"a chunk longer than its size",
         head(200, {{"Transfer-Encoding", "chunked"}}),
         {"1\r\nab\r\n"},
         false,
         Step::Failed,
         "a"},
        {"a length that is no count", head(200, {{"Content-Length", "5x"}}), {"hello"}, false, Step::Failed, ""},
        {"no body: 204", head(204, {{"Content-Length", "5"}}), {"hello"}, false, Step::Done, ""},
        {"no body: 304", head(304, {}), {"hello"}, false, Step::Done, ""},
        {"no body: HEAD", head(200, {{"Content-Length", "5"}}), {"hello"}, false, Step::Done, "", "HEAD"},
    };
    for (const Case& c : cases) {
        const Framed got = frame(c.head, c.pieces, c.closes, c.method);
        EXPECT_EQ(got.step, c.step) << c.what << ": " << got.error;
        EXPECT_EQ(got.body, c.body) << c.what;
        EXPECT_EQ(got.error.empty(), c.step != Step::Failed) << c.what;
    }
}

// The request head as it goes out: the defaults a browser sends unless the page gave its own,
// the page's fields in order, a length when the request has one, however long a field is.
TEST(MessageFraming, TheRequestHeadCarriesEveryFieldAsGiven) {
    EXPECT_EQ(request_head("GET", "/a?b=1", "127.0.0.1:5066", {{"X-A", "1"}, {"X-Empty", ""}}, std::nullopt),
              "GET /a?b=1 HTTP/1.1\r\nHost: 127.0.0.1:5066\r\nUser-Agent: Mozilla/5.0\r\nAccept: */*\r\n"
              "Accept-Encoding: gzip, deflate, br\r\nX-A: 1\r\nX-Empty:\r\n\r\n");
    EXPECT_EQ(request_head("POST", "/", "h", {{"accept", "text/plain"}}, 0),
              "POST / HTTP/1.1\r\nHost: h\r\nUser-Agent: Mozilla/5.0\r\nAccept-Encoding: gzip, deflate, br\r\n"
              "accept: text/plain\r\nContent-Length: 0\r\n\r\n");
    const std::string big(std::size_t(1) << 20, 'h');
    EXPECT_NE(request_head("GET", "/", "h", {{"X-Big", big}}, std::nullopt).find("X-Big: " + big + "\r\n"),
              std::string::npos);
    EXPECT_EQ(request_content_length("GET", 0), std::nullopt);
    EXPECT_EQ(request_content_length("DELETE", 0), std::nullopt);
    EXPECT_EQ(request_content_length("DELETE", 3), 3u);
    EXPECT_EQ(request_content_length("POST", 0), 0u);
    EXPECT_EQ(request_content_length("PUT", 0), 0u);
}
