// Failures are values: a Result holds either the value or a Failure, a code and a message.
//
// Each consumer reads a failure its own way: the app's commands and logs pass on its text
// (`failure_text`), the native modules send {code, message} or "[code] message", and the
// calendar envelopes carry both members. A failure made from one text (`fail(text)`, an
// error code, optionally ":" and a detail, or a free text) has no code and keeps the text
// whole as its message, so its text reads back unchanged.
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace norvanta {

struct Failure {
    std::string code;
    std::string message;

    bool operator==(const Failure&) const = default;
};

// A failure from one text, kept whole as the message.
inline Failure fail(std::string text) { return Failure{{}, std::move(text)}; }

// A failure with a code and a message.
inline Failure fail(std::string code, std::string message) { return Failure{std::move(code), std::move(message)}; }

// The failure as one line of text: the message when there is no code, the code when there
// is no message, otherwise "code:message".
inline std::string failure_text(const Failure& failure) {
    if (failure.code.empty()) return failure.message;
    if (failure.message.empty()) return failure.code;
    return failure.code + ":" + failure.message;
}

template <class T>
class [[nodiscard]] Result {
    static_assert(!std::is_same_v<T, Failure>, "a Result holds a value or a Failure, never a Failure as its value");

public:
    Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : data_(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return data_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(data_); }
    const T& value() const& { return std::get<0>(data_); }
    T&& value() && { return std::get<0>(std::move(data_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Failure& failure() const { return std::get<1>(data_); }
    // The failure's text (`failure_text`), as the app's commands and logs pass it on.
    std::string error() const { return failure_text(failure()); }

private:
    std::variant<T, Failure> data_;
};

// A Result with no value: success or a failure.
struct Unit {};
using Status = Result<Unit>;
inline Status ok_status() { return Unit{}; }

}  // namespace norvanta
