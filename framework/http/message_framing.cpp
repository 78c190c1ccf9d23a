#include "framework/http/message_framing.h"

#include "framework/http/http_text.h"

namespace norvanta::framework {

namespace {

// A chunk's size line, or a trailer line, may be this long at most.
constexpr std::size_t kMaxChunkLine = 8192;

bool has_header(const HeaderList& headers, std::string_view name) {
    for (const auto& [key, value] : headers)
        if (ascii_lowered(key) == name) return true;
    return false;
}

std::optional<std::string> field_of(const AnswerHead& head, std::string_view name) {
    for (const auto& [key, value] : head.headers)
        if (ascii_lowered(key) == name) return value;
    return std::nullopt;
}

// "5", "5, 5" (the same count repeated in one field) -> 5; none for anything else.
std::optional<std::uint64_t> content_length(std::string_view text) {
    std::optional<std::uint64_t> length;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        std::string_view part = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        while (!part.empty() && (part.front() == ' ' || part.front() == '\t')) part.remove_prefix(1);
        while (!part.empty() && (part.back() == ' ' || part.back() == '\t')) part.remove_suffix(1);
        if (part.empty() || part.size() > 19) return std::nullopt;
        std::uint64_t value = 0;
        for (char c : part) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + std::uint64_t(c - '0');
        }
        if (length && *length != value) return std::nullopt;
        length = value;
    }
    return length;
}

bool is_chunked(const AnswerHead& head) {
    for (const auto& [key, value] : head.headers)
        if (ascii_lowered(key) == "transfer-encoding" && ascii_lowered(value).find("chunked") != std::string::npos)
            return true;
    return false;
}

}  // namespace

std::string request_head(std::string_view method, std::string_view target, std::string_view host,
                         const HeaderList& headers, std::optional<std::uint64_t> length) {
    std::string head;
    head.reserve(256);
    head.append(method).append(" ").append(target).append(" HTTP/1.1\r\nHost: ").append(host).append("\r\n");
    if (!has_header(headers, "user-agent")) head += "User-Agent: Mozilla/5.0\r\n";
    if (!has_header(headers, "accept")) head += "Accept: */*\r\n";
    if (!has_header(headers, "accept-encoding")) head += "Accept-Encoding: gzip, deflate, br\r\n";
    for (const auto& [name, value] : headers) {
        head.append(name).append(":");
        if (!value.empty()) head.append(" ").append(value);
        head.append("\r\n");
    }
    if (length) head.append("Content-Length: ").append(std::to_string(*length)).append("\r\n");
    head += "\r\n";
    return head;
}

std::optional<std::uint64_t> request_content_length(std::string_view method, std::uint64_t body_size) {
    if (body_size > 0 || method == "POST" || method == "PUT" || method == "PATCH") return body_size;
    return std::nullopt;
}

AnswerBodyReader::AnswerBodyReader(const AnswerHead& head, std::string_view method) {
    const int status = head.status;
    if (method == "HEAD" || status == 204 || status == 304 || (status >= 100 && status < 200)) {
        state_ = State::Done;
    } else if (is_chunked(head)) {
        state_ = State::ChunkSize;
    } else if (auto field = field_of(head, "content-length")) {
        if (auto length = content_length(*field)) {
            left_ = *length;
            state_ = left_ == 0 ? State::Done : State::Length;
        } else {
            fail("invalid Content-Length: " + escaped_controls(*field));
        }
    }
}

AnswerBodyReader::Step AnswerBodyReader::fail(std::string error) {
    error_ = std::move(error);
    state_ = State::Failed;
    return Step::Failed;
}

AnswerBodyReader::Step AnswerBodyReader::add(std::string_view bytes, std::string& out) {
    while (true) {
        switch (state_) {
        case State::Done: return Step::Done;
        case State::Failed: return Step::Failed;
        case State::Close: out.append(bytes); return Step::More;
        case State::Length: {
            const std::size_t take = std::size_t(std::min<std::uint64_t>(left_, bytes.size()));
            out.append(bytes.substr(0, take));
            left_ -= take;
            if (left_ == 0) state_ = State::Done;
            return left_ == 0 ? Step::Done : Step::More;
        }
        case State::ChunkData: {
            if (bytes.empty()) return Step::More;
            const std::size_t take = std::size_t(std::min<std::uint64_t>(left_, bytes.size()));
            out.append(bytes.substr(0, take));
            bytes.remove_prefix(take);
            left_ -= take;
            if (left_ == 0) state_ = State::ChunkDataEnd;
            break;
        }
        case State::ChunkSize:
        case State::ChunkDataEnd:
        case State::Trailer: {
            const std::size_t end = bytes.find('\n');
            line_.append(bytes.substr(0, end));
            if (line_.size() > kMaxChunkLine) return fail("a chunk's line is too long");
            if (end == std::string_view::npos) return Step::More;
            bytes.remove_prefix(end + 1);
            std::string line = std::exchange(line_, std::string());
            if (line.ends_with('\r')) line.pop_back();
            if (state_ == State::ChunkDataEnd) {
                if (!line.empty()) return fail("a chunk does not end where its size says");
                state_ = State::ChunkSize;
            } else if (state_ == State::Trailer) {
                if (line.empty()) state_ = State::Done;
            } else {
                // "<hex size>[;extensions]"
                std::uint64_t size = 0;
                std::size_t digits = 0;
                for (char c : line) {
                    int digit = c >= '0' && c <= '9'   ? c - '0'
                                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                       : -1;
                    if (digit < 0) break;
                    if (++digits > 15) return fail("a chunk's size is too large");
                    size = size * 16 + std::uint64_t(digit);
                }
                const std::string_view rest = std::string_view(line).substr(digits);
                if (digits == 0 ||
                    !(rest.empty() || rest.front() == ';' || rest.front() == ' ' || rest.front() == '\t'))
                    return fail("invalid chunk size: " + escaped_controls(line));
                left_ = size;
                state_ = size == 0 ? State::Trailer : State::ChunkData;
            }
            break;
        }
        }
    }
}

AnswerBodyReader::Step AnswerBodyReader::end() {
    switch (state_) {
    case State::Done:
    case State::Close: state_ = State::Done; return Step::Done;
    case State::Failed: return Step::Failed;
    case State::Length: return fail("the answer ended " + std::to_string(left_) + " bytes before its length");
    default: return fail("the answer ended before its last chunk");
    }
}

}  // namespace norvanta::framework
