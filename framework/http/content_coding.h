// The answer's content codings undone, as a browser undoes them: gzip (x-gzip), deflate (zlib
// or raw) and br, stacked in any number, in the order the Content-Encoding fields name them;
// when one of the names is none of these the bytes are handed on as they came.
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

    // Decodes the next bytes of the body onto `out`; false once they cannot be decoded.
    bool add(std::string_view bytes, std::string& out);
    // The body ended: false when a coding was cut short.
    bool finish();
    const std::string& error() const { return error_; }

    struct Stage;

private:
    std::vector<std::unique_ptr<Stage>> stages_;  // the outermost coding first
    std::string error_;
};

}  // namespace norvanta::framework
