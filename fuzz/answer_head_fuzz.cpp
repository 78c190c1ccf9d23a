// An answer's head as libcurl hands it over, line by line: the reader of record takes any bytes
// without a crash and fails with a reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "framework/http/answer_head.h"

using namespace norvanta::framework;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    AnswerHeadReader reader;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::size_t length = end == std::string_view::npos ? bytes.size() : end + 1;
        const AnswerHeadReader::Step step = reader.add(bytes.substr(0, length));
        bytes.remove_prefix(length);
        if (step == AnswerHeadReader::Step::Failed) {
            if (reader.error().empty()) std::abort();
            return 0;
        }
        if (step == AnswerHeadReader::Step::Done) {
            const AnswerHead head = reader.take();
            if (head.status < 0 || head.status > 999) std::abort();
        }
    }
    return 0;
}
