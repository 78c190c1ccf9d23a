// HTTP/1.1 framing of one exchange, apart from the connection: the request's head as it goes
// out, and where the answer's body ends (its Content-Length, its chunks, or the connection's end).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/http/answer_head.h"
#include "framework/http/http_rules.h"

namespace norvanta::framework {

// The request's head: "<method> <target> HTTP/1.1", Host, the defaults a browser sends unless
// `headers` give their own (User-Agent, Accept, Accept-Encoding), `headers` in order, and
// Content-Length when the request has one.
std::string request_head(std::string_view method, std::string_view target, std::string_view host,
                         const HeaderList& headers, std::optional<std::uint64_t> content_length);

// The Content-Length a request of `method` with a body of `body_size` bytes says: any body's, and
// 0 for the methods whose request always says it.
std::optional<std::uint64_t> request_content_length(std::string_view method, std::uint64_t body_size);

// The answer's body taken out of the bytes that follow its head.
class AnswerBodyReader {
public:
    enum class Step { More, Done, Failed };
    // How the body of `head`, the answer to a request of `method`, ends; a head that cannot say
    // (a Content-Length that is no count) fails at the first `add`.
    AnswerBodyReader(const AnswerHead& head, std::string_view method);

    // Takes bytes from the connection and appends the body's own to `out`. Bytes past the body's
    // end are left out.
    Step add(std::string_view bytes, std::string& out);
    // The connection ended.
    Step end();
    bool done() const { return state_ == State::Done; }
    const std::string& error() const { return error_; }

private:
    enum class State { Length, Close, ChunkSize, ChunkData, ChunkDataEnd, Trailer, Done, Failed };
    Step fail(std::string error);

    State state_ = State::Close;
    std::uint64_t left_ = 0;  // of the body (Length) or of the chunk (ChunkData)
    std::string line_;        // a chunk's size line or a trailer line, so far
    std::string error_;
};

}  // namespace norvanta::framework
