#include "plugins/calendar-mirror/native_response.h"

#include <algorithm>
#include <optional>
#include <set>

#include "native/text/utf8.h"

namespace norvanta::calendar_mirror::detail {
namespace {

enum class Role { Root, Payload, Error, Other };

// A reading pass over the text that checks its syntax and finds members given twice.
class DuplicateCheck : public nlohmann::json_sax<Json> {
public:
    explicit DuplicateCheck(const std::vector<std::string_view>& payload_keys) : payload_keys_(payload_keys) {}

    std::optional<std::string> duplicate;
    std::optional<std::string> syntax_error;
    std::size_t error_position = 0;

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool string(string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }

    bool start_object(std::size_t) override {
        Role role = Role::Other;
        if (frames_.empty()) {
            role = Role::Root;
        } else if (frames_.back().role == Role::Root && frames_.back().object) {
            if (frames_.back().pending_key == "payload") role = Role::Payload;
            if (frames_.back().pending_key == "error") role = Role::Error;
        }
        frames_.push_back(Frame{role, true, {}, {}});
        return true;
    }
    bool key(string_t& k) override {
        Frame& frame = frames_.back();
        if (!frame.keys.insert(k).second && known(frame.role, k) && !duplicate)
            duplicate = "duplicate field `" + k + "`";
        frame.pending_key = k;
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override {
        frames_.push_back(Frame{frames_.empty() ? Role::Root : Role::Other, false, {}, {}});
        return true;
    }
    bool end_array() override { return close(); }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
        error_position = position;
        syntax_error = ex.what();
        return false;
    }

private:
    struct Frame {
        Role role;
        bool object;
        std::set<std::string> keys;
        std::string pending_key;
    };

    bool value() { return true; }
    bool close() {
        frames_.pop_back();
        return true;
    }
    bool known(Role role, const std::string& k) const {
        switch (role) {
        case Role::Root: return k == "ok" || k == "payload" || k == "error";
        case Role::Error: return k == "code" || k == "message";
        case Role::Payload: return std::find(payload_keys_.begin(), payload_keys_.end(), k) != payload_keys_.end();
        case Role::Other: return false;
        }
        return false;
    }

    const std::vector<std::string_view>& payload_keys_;
    std::vector<Frame> frames_;
};

// The reader's wording for text that is not one JSON value, with its place.
std::string syntax_message(std::string_view text, const std::string& what, std::size_t position) {
    position = std::min(position, text.size());
    std::size_t line = 1, column = 0;
    for (std::size_t i = 0; i < position; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 0;
        } else {
            ++column;
        }
    }
    std::string kind;
    // `position` is the index of the character the reader stopped at; the place is
    // given as its line and 1-based column (at the end of the text, the last column).
    if (what.find("unexpected end of input") != std::string::npos) {
        kind = "EOF while parsing a value";
    } else {
        kind = what.find("expected end of input") != std::string::npos ? "trailing characters" : "expected value";
        ++column;
    }
    return kind + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

}  // namespace

Result<Json> read_envelope_json(std::string_view text, const std::vector<std::string_view>& payload_keys) {
    DuplicateCheck check(payload_keys);
    bool parsed = Json::sax_parse(text, &check);
    if (!parsed || check.syntax_error)
        return fail(syntax_message(text, check.syntax_error.value_or(""), check.error_position));
    if (check.duplicate) return fail(*check.duplicate);
    return Json::parse(text);
}

plugins::Error parse_failure(const std::string& message) {
    return plugins::plugin_error_from_owned_message("invalid_response",
                                                    "Failed to parse native calendar response: " + message);
}

std::string lossy_copy(const char* text) { return text::utf8_lossy(text); }

}  // namespace norvanta::calendar_mirror::detail
