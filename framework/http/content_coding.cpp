#include "framework/http/content_coding.h"

#include <brotli/decode.h>
#include <zlib.h>

#include "framework/http/http_text.h"

namespace norvanta::framework {

namespace {

constexpr std::size_t kOutPiece = 64 * 1024;

}  // namespace

struct ContentDecoder::Stage {
    enum class Kind { Gzip, Deflate, Brotli };
    Kind kind;
    z_stream z{};
    BrotliDecoderState* brotli = nullptr;
    bool started = false;  // deflate: whether the zlib wrapper was looked for yet
    bool ended = false;    // the coding's own end was reached; what follows is left out

    explicit Stage(Kind k) : kind(k) {
        if (kind == Kind::Brotli) brotli = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
        else if (kind == Kind::Gzip) inflateInit2(&z, 16 + MAX_WBITS);
    }
    ~Stage() {
        if (brotli) BrotliDecoderDestroyInstance(brotli);
        if (kind != Kind::Brotli && (kind == Kind::Gzip || started)) inflateEnd(&z);
    }

    bool add(std::string_view in, std::string& out) {
        if (ended || in.empty()) return true;
        if (kind == Kind::Brotli) return add_brotli(in, out);
        if (kind == Kind::Deflate && !started) {
            // Servers send deflate with and without its zlib wrapper: a browser takes both.
            const auto b0 = static_cast<unsigned char>(in[0]);
            const bool wrapped = (b0 & 0x0f) == 8 && (b0 >> 4) <= 7 &&
                                 (in.size() < 2 || ((b0 << 8) | static_cast<unsigned char>(in[1])) % 31 == 0);
            inflateInit2(&z, wrapped ? MAX_WBITS : -MAX_WBITS);
            started = true;
        }
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = uInt(in.size());
        while (z.avail_in > 0) {
            const std::size_t at = out.size();
            out.resize(at + kOutPiece);
            z.next_out = reinterpret_cast<Bytef*>(out.data() + at);
            z.avail_out = uInt(kOutPiece);
            const int result = inflate(&z, Z_NO_FLUSH);
            out.resize(out.size() - z.avail_out);
            if (result == Z_STREAM_END) {
                ended = true;
                return true;
            }
            if (result != Z_OK && result != Z_BUF_ERROR) return false;
            if (result == Z_BUF_ERROR && z.avail_out != 0) return false;
        }
        return true;
    }

    bool add_brotli(std::string_view in, std::string& out) {
        auto* next_in = reinterpret_cast<const uint8_t*>(in.data());
        std::size_t available_in = in.size();
        while (true) {
            const std::size_t at = out.size();
            out.resize(at + kOutPiece);
            auto* next_out = reinterpret_cast<uint8_t*>(out.data() + at);
            std::size_t available_out = kOutPiece;
            const BrotliDecoderResult result =
                BrotliDecoderDecompressStream(brotli, &available_in, &next_in, &available_out, &next_out, nullptr);
            out.resize(out.size() - available_out);
            if (result == BROTLI_DECODER_RESULT_SUCCESS) {
                ended = true;
                return true;
            }
            if (result == BROTLI_DECODER_RESULT_ERROR) return false;
            if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) return true;
        }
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

bool ContentDecoder::add(std::string_view bytes, std::string& out) {
    if (!error_.empty()) return false;
    if (stages_.empty()) {
        out.append(bytes);
        return true;
    }
    std::string piece(bytes);
    for (std::size_t i = 0; i < stages_.size(); ++i) {
        std::string next;
        if (!stages_[i]->add(piece, next)) {
            error_ = "the answer's content coding could not be decoded";
            return false;
        }
        piece = std::move(next);
    }
    out.append(piece);
    return true;
}

bool ContentDecoder::finish() {
    if (!error_.empty()) return false;
    for (const auto& stage : stages_) {
        // A coding that never began (an empty body) is no coding cut short.
        const bool began =
            stage->kind == Stage::Kind::Brotli ? BrotliDecoderIsUsed(stage->brotli) != 0 : stage->z.total_in > 0;
        if (began && !stage->ended) {
            error_ = "the answer's content coding ended before its end";
            return false;
        }
    }
    return true;
}

}  // namespace norvanta::framework
