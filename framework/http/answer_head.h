// An answer's head read line by line as it arrives: the status line, the header fields in the
// order they came (a line that starts with a space or tab continues the field before it), up to
// the blank line; its status is any three digits. A line that is no field is passed over; a NUL
// anywhere fails the head. Interim heads (1xx but 101) are read and set aside for the one that
// follows, each within the head's bound of its own, however many come. A head is refused, as browsers refuse it, when a
// field that decides where the answer goes or where it ends comes twice with different values (`conflicting_field`).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace norvanta::framework {

// As much head as an answer may have, all its lines together (each interim head apart): as much
// as a browser reads.
inline constexpr std::size_t kMaxAnswerHeadBytes = std::size_t(256) << 10;

struct AnswerHead {
    int status = 0;
    std::string reason;  // the bytes after the status code
    std::vector<std::pair<std::string, std::string>> headers;
};

// The first field of those that must agree wherever they come more than once (Location,
// Content-Disposition, and Content-Length of an answer not sent in chunks) that comes with two
// different values; none when there is no such field.
std::optional<std::string> conflicting_field(const AnswerHead& head);

class AnswerHeadReader {
public:
    enum class Step { More, Done, Failed };
    // Takes the next line (with or without its line break).
    Step add(std::string_view line);
    // The head once `add` said Done; the reader then waits for a new head.
    AnswerHead take();
    // Why the head could not be read, once `add` said Failed.
    const std::string& error() const { return error_; }

private:
    Step fail(std::string error);

    AnswerHead head_;
    bool has_status_ = false;
    std::size_t bytes_ = 0;
    std::string error_;
};

}  // namespace norvanta::framework
