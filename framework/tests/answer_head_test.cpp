#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/http/answer_head.h"

using namespace norvanta::framework;

namespace {

struct Read {
    bool done = false;
    std::string error;
    AnswerHead head;
};

Read read(const std::vector<std::string>& lines) {
    AnswerHeadReader reader;
    for (const std::string& line : lines) {
        switch (reader.add(line)) {
        case AnswerHeadReader::Step::More: break;
        case AnswerHeadReader::Step::Done: return {true, "", reader.take()};
        case AnswerHeadReader::Step::Failed: return {false, reader.error(), {}};
        }
    }
    return {};
}

}  // namespace

// Heads as servers send them, line by line: every field in order, as many as come, and the
// values as they are (what the page may see of them is decided later).
TEST(AnswerHead, ReadsEveryFieldAsItCame) {
    using Fields = std::vector<std::pair<std::string, std::string>>;
    std::vector<std::string> many = {"HTTP/1.1 200 OK\r\n"};
    Fields many_fields;
    for (int i = 0; i < 150; ++i) {
        many.push_back("X-" + std::to_string(i) + ": " + std::to_string(i) + "\r\n");
        many_fields.emplace_back("X-" + std::to_string(i), std::to_string(i));
    }
    many.push_back("\r\n");
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        int status;
        std::string reason;
        Fields fields;
    };
    const Case cases[] = {
        {"a plain head",
         {"HTTP/1.1 404 Not Found\r\n", "Content-Type: text/plain\r\n", "Set-Cookie: a=1\r\n", "Set-Cookie: b=2\r\n",
          "\r\n"},
         404,
         "Not Found",
         {{"Content-Type", "text/plain"}, {"Set-Cookie", "a=1"}, {"Set-Cookie", "b=2"}}},
        {"150 fields", many, 200, "OK", many_fields},
        {"HTTP/2 without a reason", {"HTTP/2 204 \r\n", "x-a:1\r\n", "\r\n"}, 204, "", {{"x-a", "1"}}},
        {"no reason, no space", {"HTTP/1.0 200\n", "\n"}, 200, "", {}},
        {"a bare CR stays in its value",
         {"HTTP/1.1 200 OK\r\n", "X-Cr: a\rb\r\n", "\r\n"},
         200,
         "OK",
         {{"X-Cr", "a\rb"}}},
        {"outer blanks of a value",
         {"HTTP/1.1 200 OK\r\n", "X-A: \t 1 \t\r\n", "X-Empty:\r\n", "\r\n"},
         200,
         "OK",
         {{"X-A", "1"}, {"X-Empty", ""}}},
        {"a folded field",
         {"HTTP/1.1 200 OK\r\n", "X-A: 1\r\n", "  2\r\n", "\t3\r\n", "\r\n"},
         200,
         "OK",
         {{"X-A", "1 2 3"}}},
        {"a line without a colon is passed over",
         {"HTTP/1.1 200 OK\r\n", "nonsense\r\n", "X-A: 1\r\n", "\r\n"},
         200,
         "OK",
         {{"X-A", "1"}}},
        {"a name that is not a token is kept for the page's rules",
         {"HTTP/1.1 200 OK\r\n", "X A: 1\r\n", "\r\n"},
         200,
         "OK",
         {{"X A", "1"}}},
        {"any three digits are a status: below 100 no interim one", {"HTTP/1.1 042 Low\r\n", "\r\n"}, 42, "Low", {}},
        {"and past 599", {"HTTP/1.1 999 High\r\n", "\r\n"}, 999, "High", {}},
        {"a field as large as a whole head may be",
         {"HTTP/1.1 200 OK\r\n", "X-Big: " + std::string(200000, 'b') + "\r\n", "\r\n"},
         200,
         "OK",
         {{"X-Big", std::string(200000, 'b')}}},
        {"interim heads are set aside",
         {"HTTP/1.1 100 Continue\r\n", "\r\n", "HTTP/1.1 103 Early Hints\r\n", "Link: </a>\r\n", "\r\n",
          "HTTP/1.1 201 Created\r\n", "Location: /x\r\n", "\r\n"},
         201,
         "Created",
         {{"Location", "/x"}}},
    };
    for (const Case& c : cases) {
        const Read got = read(c.lines);
        ASSERT_TRUE(got.done) << c.what << ": " << got.error;
        EXPECT_EQ(got.head.status, c.status) << c.what;
        EXPECT_EQ(got.head.reason, c.reason) << c.what;
        EXPECT_EQ(got.head.headers, c.fields) << c.what;
    }
}

// Interim heads are bounded one by one, not together: thousands of them, more than one head's
// bound in all, still lead to the answer.
TEST(AnswerHead, InterimHeadsAreBoundedEachOnItsOwn) {
    std::vector<std::string> lines;
    for (int i = 0; i < 8000; ++i)
        for (const char* line : {"HTTP/1.1 103 Early Hints\r\n", "Link: </a.css>; rel=preload\r\n", "\r\n"})
            lines.push_back(line);
    lines.push_back("HTTP/1.1 200 OK\r\n");
    lines.push_back("\r\n");
    const Read got = read(lines);
    ASSERT_TRUE(got.done) << got.error;
    EXPECT_EQ(got.head.status, 200);
    EXPECT_TRUE(got.head.headers.empty());
}

TEST(AnswerHead, RefusesWhatIsNoHead) {
    const std::string big_field = "X-Big: " + std::string(kMaxAnswerHeadBytes, 'x') + "\r\n";
    struct Case {
        std::vector<std::string> lines;
        std::string error;
    };
    const Case cases[] = {
        {{"HTTX/1.1 200 OK\r\n"}, "invalid status line: HTTX/1.1 200 OK"},
        {{"HTTP/1.1 2000 OK\r\n"}, "invalid status line: HTTP/1.1 2000 OK"},
        {{"HTTP/1.1 abc OK\r\n"}, "invalid status line: HTTP/1.1 abc OK"},
        {{"HTTP/1.1 200 OK\r\n", big_field}, "the answer's head is larger than 262144 bytes"},
        {{"HTTP/1.1 200 OK\r\n", std::string("X-Nul: a\0b\r\n", 12)}, "Nul byte in header"},
        {{"HTTP/1.1 200 OK\r\n", std::string("\0\r\n", 3)}, "Nul byte in header"},
        {{std::string("HTTP/1.1 200 O\0K\r\n", 18)}, "Nul byte in header"},
        {{"HTTP/1.1 100 Continue\r\n", "\r\n", "status body"}, "invalid status line: status body"},
    };
    for (const Case& c : cases) {
        const Read got = read(c.lines);
        EXPECT_FALSE(got.done) << c.error;
        EXPECT_EQ(got.error, c.error);
    }
}

// A field that says where the answer goes or where it ends, twice with different values: the head
// is refused, as browsers refuse it; the same value twice, or other fields twice, are taken.
TEST(AnswerHead, RefusesFieldsThatMustAgreeWhenTheyDoNot) {
    struct Case {
        std::vector<std::string> fields;
        std::string error;  // "" when the head is taken
    };
    const Case cases[] = {
        {{"Location: /a", "Location: /b"}, "the answer has more than one Location field, with different values"},
        {{"location: /a", "X: 1", "LOCATION: /a"}, ""},
        {{"Content-Disposition: inline", "Content-Disposition: attachment"},
         "the answer has more than one Content-Disposition field, with different values"},
        {{"Content-Length: 5", "Content-Length: 6"},
         "the answer has more than one Content-Length field, with different values"},
        {{"Content-Length: 5", "Content-Length: 5"}, ""},
        {{"Transfer-Encoding: chunked", "Content-Length: 5", "Content-Length: 6"}, ""},
        {{"X-A: 1", "X-A: 2", "Link: </a>", "Link: </b>"}, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines = {"HTTP/1.1 302 Found\r\n"};
        for (const auto& field : c.fields) lines.push_back(field + "\r\n");
        lines.push_back("\r\n");
        const Read result = read(lines);
        EXPECT_EQ(result.done, c.error.empty()) << c.fields.front();
        EXPECT_EQ(result.error, c.error) << c.fields.front();
    }
}
