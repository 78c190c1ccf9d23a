// An answer as it comes off the connection, in pieces of any size: the head reader, the body's
// framing and the content codings take any bytes without a crash, fail with a reason, and the
// framing never hands on more than it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "framework/http/answer_head.h"
#include "framework/http/content_coding.h"
#include "framework/http/message_framing.h"

using namespace norvanta::framework;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte: the size of the pieces the rest arrives in.
    const std::size_t piece = std::size_t(data[0] % 64) + 1;
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    AnswerHeadReader reader;
    std::string line;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::size_t length = end == std::string_view::npos ? bytes.size() : end + 1;
        line.assign(bytes.substr(0, length));
        bytes.remove_prefix(length);
        const AnswerHeadReader::Step step = reader.add(line);
        if (step == AnswerHeadReader::Step::Failed) {
            if (reader.error().empty()) std::abort();
            return 0;
        }
        if (step == AnswerHeadReader::Step::Done) break;
        if (bytes.empty()) return 0;
    }
    const AnswerHead head = reader.take();
    if (head.status < 0 || head.status > 999) std::abort();
    AnswerBodyReader framing(head, "GET");
    ContentDecoder decoder(head);
    std::string framed;
    std::size_t given = 0;
    AnswerBodyReader::Step step = AnswerBodyReader::Step::More;
    while (!bytes.empty() && step == AnswerBodyReader::Step::More) {
        const std::string_view next = bytes.substr(0, piece);
        bytes.remove_prefix(next.size());
        given += next.size();
        const std::size_t before = framed.size();
        step = framing.add(next, framed);
        decoder.add(std::string_view(framed).substr(before));
        // Decoded in takes of a bounded size: none goes past it.
        while (decoder.pending()) {
            std::string decoded;
            if (!decoder.take(decoded, 4096)) {
                if (decoder.error().empty()) std::abort();
                return 0;
            }
            if (decoded.size() > 4096) std::abort();
            if (decoded.empty()) break;
        }
    }
    if (step == AnswerBodyReader::Step::More) step = framing.end();
    if (framed.size() > given) std::abort();
    if (step == AnswerBodyReader::Step::Failed && framing.error().empty()) std::abort();
    decoder.finish();
    return 0;
}
