// The answer's content codings undone, as a browser undoes them: gzip (x-gzip), deflate (zlib
// or raw) and br, stacked in any number, in the order the Content-Encoding fields name them;
// when one of the names is none of these the bytes are handed on as they came. Decoded bytes
// come out in amounts the caller bounds, however far the coded ones expand.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/http/answer_head.h"

namespace norvanta::framework {

class ContentDecoder {
public:
    // The codings of `head`'s Content-Encoding fields.
    explicit ContentDecoder(const AnswerHead& head);
    ~ContentDecoder();
    ContentDecoder(const ContentDecoder&) = delete;
    ContentDecoder& operator=(const ContentDecoder&) = delete;

    // The next coded bytes of the body, kept until they are decoded.
    void add(std::string_view bytes);
    // Decodes onto `out` what the bytes given so far hold, `max` bytes at most; false once they
    // cannot be decoded.
    bool take(std::string& out, std::size_t max);
    // Whether bytes given may still decode to more (`take` stopped at its bound).
    bool pending() const;
    // The body ended and all of it was taken: false when a coding was cut short.
    bool finish();
    const std::string& error() const { return error_; }

    struct Stage;

private:
    bool produce(std::size_t stage, std::string& out, std::size_t max);

    std::vector<std::unique_ptr<Stage>> stages_;  // the outermost coding first
    std::string raw_;                             // without codings: the bytes not taken yet
    std::size_t raw_at_ = 0;
    std::string error_;
};

}  // namespace norvanta::framework
