#include "framework/http/answer_head.h"

#include "framework/http/http_text.h"

namespace norvanta::framework {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t'; }

std::string_view without_line_break(std::string_view line) {
    if (line.ends_with('\n')) line.remove_suffix(1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

// "HTTP/1.1 200 OK", "HTTP/2 404", "HTTP/1.0 500 ", "HTTP/1.1 042" -> status and reason. The
// transport has taken the line as a status line already; its code is the digits after the
// version, the reason what follows them past spaces (a tab is the reason's, as browsers read it).
std::optional<std::pair<int, std::string>> status_line(std::string_view line) {
    if (line.size() < 5 || ascii_lowered(line.substr(0, 5)) != "http/") return std::nullopt;
    std::size_t at = line.find_first_of(" \t");
    if (at == std::string_view::npos) return std::nullopt;
    at = line.find_first_not_of(" \t", at);
    int status = 0;
    std::size_t digits = 0;
    while (at != std::string_view::npos && at < line.size() && line[at] >= '0' && line[at] <= '9') {
        if (++digits > 3) return std::nullopt;
        status = status * 10 + (line[at++] - '0');
    }
    if (digits == 0) return std::nullopt;
    const std::size_t reason = line.find_first_not_of(' ', at);
    return std::pair{status, std::string(reason == std::string_view::npos ? std::string_view() : line.substr(reason))};
}

}  // namespace

std::optional<std::string> conflicting_field(const AnswerHead& head) {
    bool chunked = false;
    for (const auto& [name, value] : head.headers)
        if (ascii_lowered(name) == "transfer-encoding" && ascii_lowered(value).find("chunked") != std::string::npos)
            chunked = true;
    for (std::string_view field : {"content-length", "content-disposition", "location"}) {
        if (field == "content-length" && chunked) continue;
        const std::string* first = nullptr;
        for (const auto& [name, value] : head.headers) {
            if (ascii_lowered(name) != field) continue;
            if (!first) first = &value;
            else if (*first != value) return name;
        }
    }
    return std::nullopt;
}

AnswerHeadReader::Step AnswerHeadReader::fail(std::string error) {
    error_ = std::move(error);
    return Step::Failed;
}

AnswerHeadReader::Step AnswerHeadReader::add(std::string_view raw) {
    bytes_ += raw.size();
    if (bytes_ > kMaxAnswerHeadBytes)
        return fail("the answer's head is larger than " + std::to_string(kMaxAnswerHeadBytes) + " bytes");
    const std::string_view line = without_line_break(raw);
    // A NUL anywhere in a head makes it no head at all, as browsers read it.
    if (line.find('\0') != std::string_view::npos) return fail("Nul byte in header");
    if (!has_status_) {
        auto status = status_line(line);
        if (!status) return fail("invalid status line: " + escaped_controls(line));
        head_ = AnswerHead{status->first, std::move(status->second), {}};
        has_status_ = true;
        return Step::More;
    }
    if (line.empty()) {
        has_status_ = false;
        // An interim head: the answer's own head follows.
        if (head_.status >= 100 && head_.status < 200 && head_.status != 101) {
            head_ = AnswerHead{};
            bytes_ = 0;  // each head has the bound of its own
            return Step::More;
        }
        if (auto field = conflicting_field(head_))
            return fail("the answer has more than one " + *field + " field, with different values");
        return Step::Done;
    }
    if (is_space(line.front())) {
        // A field folded over lines: one value, its pieces joined by a space.
        if (head_.headers.empty()) return Step::More;
        const std::string_view piece = trimmed(line);
        std::string& value = head_.headers.back().second;
        if (!piece.empty()) value += value.empty() ? std::string(piece) : " " + std::string(piece);
        return Step::More;
    }
    const std::size_t colon = line.find(':');
    // A line that is no field at all is passed over, as browsers do.
    if (colon == std::string_view::npos) return Step::More;
    // The name without the spaces around it ("X-Sp : v" names X-Sp), as browsers read it.
    head_.headers.emplace_back(std::string(trimmed(line.substr(0, colon))),
                               std::string(trimmed(line.substr(colon + 1))));
    return Step::More;
}

AnswerHead AnswerHeadReader::take() {
    bytes_ = 0;
    return std::exchange(head_, AnswerHead{});
}

}  // namespace norvanta::framework
