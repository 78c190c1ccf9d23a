#include "framework/http/content_coding.h"

#include <brotli/decode.h>
#include <zlib.h>

#include "framework/http/http_text.h"

namespace norvanta::framework {

namespace {

// How much one stage asks of the stage before it at a time.
constexpr std::size_t kPull = 64 * 1024;

}  // namespace

struct ContentDecoder::Stage {
    enum class Kind { Gzip, Deflate, Brotli };
    Kind kind;
    z_stream z{};
    BrotliDecoderState* brotli = nullptr;
    bool started = false;  // zlib: set up for its wrapper yet
    bool ended = false;    // the coding's own end was reached; what follows is left out
    bool full = false;     // the last run stopped for want of room: it may hold more
    std::string input;     // coded bytes given, from `input_at` not taken yet
    std::size_t input_at = 0;

    explicit Stage(Kind k) : kind(k) {
        if (kind == Kind::Brotli) brotli = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    }
    ~Stage() {
        if (brotli) BrotliDecoderDestroyInstance(brotli);
        if (started) inflateEnd(&z);
    }

    bool has_input() const { return input_at < input.size(); }
    bool began() const { return kind == Kind::Brotli ? BrotliDecoderIsUsed(brotli) != 0 : started; }

    // Decodes from `input` onto `out`, `room` bytes at most; false when the bytes are no such coding.
    bool run(std::string& out, std::size_t room) {
        full = false;
        if (ended) {
            input_at = input.size();
            return true;
        }
        if (room == 0 || (!has_input() && !began())) return true;
        if (kind != Kind::Brotli && !started) {
            int bits = 16 + MAX_WBITS;
            if (kind == Kind::Deflate) {
                // Servers send deflate with and without its zlib wrapper: a browser takes both.
                const auto b0 = static_cast<unsigned char>(input[input_at]);
                const bool two = input.size() - input_at >= 2;
                const bool wrapped = (b0 & 0x0f) == 8 && (b0 >> 4) <= 7 &&
                                     (!two || ((b0 << 8) | static_cast<unsigned char>(input[input_at + 1])) % 31 == 0);
                bits = wrapped ? MAX_WBITS : -MAX_WBITS;
            }
            if (inflateInit2(&z, bits) != Z_OK) return false;
            started = true;
        }
        const std::size_t at = out.size();
        out.resize(at + room);
        const std::size_t in_left = input.size() - input_at;
        std::size_t out_left = room;
        if (kind == Kind::Brotli) {
            auto* next_in = reinterpret_cast<const uint8_t*>(input.data() + input_at);
            std::size_t available_in = in_left;
            auto* next_out = reinterpret_cast<uint8_t*>(out.data() + at);
            const BrotliDecoderResult result =
                BrotliDecoderDecompressStream(brotli, &available_in, &next_in, &out_left, &next_out, nullptr);
            input_at += in_left - available_in;
            out.resize(out.size() - out_left);
            if (result == BROTLI_DECODER_RESULT_ERROR) return false;
            if (result == BROTLI_DECODER_RESULT_SUCCESS) ended = true;
            full = result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
        } else {
            z.next_in = reinterpret_cast<Bytef*>(input.data() + input_at);
            z.avail_in = uInt(in_left);
            z.next_out = reinterpret_cast<Bytef*>(out.data() + at);
            z.avail_out = uInt(room);
            const int result = inflate(&z, Z_NO_FLUSH);
            input_at += in_left - z.avail_in;
            out_left = z.avail_out;
            out.resize(out.size() - out_left);
            if (result == Z_STREAM_END) ended = true;
            else if (result != Z_OK && result != Z_BUF_ERROR) return false;
            full = !ended && out_left == 0;
        }
        if (ended) input_at = input.size();
        if (!has_input()) {
            input.clear();
            input_at = 0;
        }
        return true;
    }
};

ContentDecoder::ContentDecoder(const AnswerHead& head) {
    std::vector<Stage::Kind> kinds;
    for (const auto& [name, value] : head.headers) {
        if (ascii_lowered(name) != "content-encoding") continue;
        std::string_view list = value;
        while (!list.empty()) {
            const std::size_t comma = list.find(',');
            std::string_view token = list.substr(0, comma);
            list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
            while (!token.empty() && (token.front() == ' ' || token.front() == '\t')) token.remove_prefix(1);
            while (!token.empty() && (token.back() == ' ' || token.back() == '\t')) token.remove_suffix(1);
            if (token.empty()) continue;
            const std::string coding = ascii_lowered(token);
            if (coding == "gzip" || coding == "x-gzip") kinds.push_back(Stage::Kind::Gzip);
            else if (coding == "deflate") kinds.push_back(Stage::Kind::Deflate);
            else if (coding == "br") kinds.push_back(Stage::Kind::Brotli);
            else return;  // one unknown coding: the body is handed on as it came
        }
    }
    // The last coding named was applied last: it is undone first.
    for (auto it = kinds.rbegin(); it != kinds.rend(); ++it) stages_.push_back(std::make_unique<Stage>(*it));
}

ContentDecoder::~ContentDecoder() = default;

void ContentDecoder::add(std::string_view bytes) {
    if (stages_.empty()) {
        if (raw_at_ == raw_.size()) {
            raw_.clear();
            raw_at_ = 0;
        }
        raw_.append(bytes);
    } else if (!stages_.front()->ended) {
        stages_.front()->input.append(bytes);
    }
}

bool ContentDecoder::produce(std::size_t index, std::string& out, std::size_t max) {
    Stage& stage = *stages_[index];
    const std::size_t start = out.size();
    while (out.size() - start < max) {
        if (stage.ended) {
            // What follows a coding's end is left out; the codings before it still run to their own.
            for (std::string dropped; index > 0; dropped.clear()) {
                if (!produce(index - 1, dropped, kPull)) return false;
                if (dropped.empty()) break;
            }
            stage.input.clear();
            stage.input_at = 0;
            break;
        }
        if (!stage.has_input() && !stage.full && index > 0) {
            // More from the stage before, a bounded amount at a time.
            if (!produce(index - 1, stage.input, kPull)) return false;
        }
        if (!stage.has_input() && !stage.full) break;
        const std::size_t before = out.size();
        if (!stage.run(out, max - (out.size() - start))) {
            error_ = "the answer's content coding could not be decoded";
            return false;
        }
        // A stage that took nothing and gave nothing waits for more coded bytes.
        if (out.size() == before && stage.has_input() && !stage.full && !stage.ended) break;
    }
    return true;
}

bool ContentDecoder::take(std::string& out, std::size_t max) {
    if (!error_.empty()) return false;
    if (stages_.empty()) {
        const std::size_t n = std::min(max, raw_.size() - raw_at_);
        out.append(raw_, raw_at_, n);
        raw_at_ += n;
        return true;
    }
    return produce(stages_.size() - 1, out, max);
}

bool ContentDecoder::pending() const {
    if (stages_.empty()) return raw_at_ < raw_.size();
    for (const auto& stage : stages_)
        if (stage->has_input() || stage->full) return true;
    return false;
}

bool ContentDecoder::finish() {
    if (!error_.empty()) return false;
    for (const auto& stage : stages_) {
        // A coding that never began (an empty body) is no coding cut short.
        if (stage->began() && !stage->ended) {
            error_ = "the answer's content coding ended before its end";
            return false;
        }
    }
    return true;
}

}  // namespace norvanta::framework
