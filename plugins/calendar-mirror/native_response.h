// Reading what a native calendar function returned: one JSON envelope, copied and
// released at once, turned into the payload record or an `Error`.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "plugins/common/error.h"
#include "plugins/calendar-mirror/records.h"

namespace norvanta::calendar_mirror {

template <class P>
using Outcome = std::variant<P, plugins::Error>;

using FreeString = std::function<void(char*)>;

namespace detail {

// The envelope text parsed into a JSON value, or the reader's message. Members given
// twice in the envelope, its payload or its error are refused when they are members of
// those records (`payload_keys` names the payload's).
std::variant<Json, std::string> read_envelope_json(std::string_view text,
                                                   const std::vector<std::string_view>& payload_keys);

template <class P>
std::vector<std::string_view> record_keys() {
    std::vector<std::string_view> keys;
    std::apply([&](const auto&... f) { (keys.push_back(f.key), ...); }, decode::RecordTraits<P>::fields);
    return keys;
}

plugins::Error parse_failure(const std::string& message);

// The NUL-terminated text as UTF-8, invalid sequences replaced by U+FFFD.
std::string lossy_copy(const char* text);

}  // namespace detail

// Parses envelope text (already copied out of the native string) for payload record P.
template <class P>
Outcome<P> parse_envelope_text(std::string_view text) {
    auto json = detail::read_envelope_json(text, detail::record_keys<P>());
    if (auto* message = std::get_if<std::string>(&json)) return detail::parse_failure(*message);
    auto envelope = decode::decode_value<MacosEnvelope<P>>(std::get<Json>(json));
    if (!envelope) return detail::parse_failure(envelope.error());
    if (envelope->ok) {
        if (!envelope->payload)
            return plugins::plugin_error("invalid_response", "Native calendar mirror returned no payload");
        return std::move(*envelope->payload);
    }
    if (!envelope->error) return plugins::plugin_error("failed", "Native calendar mirror failed");
    return std::move(*envelope->error);
}

// The one reply parser of the three commands: a null text is a failure (and is not
// released); otherwise the text is copied with invalid UTF-8 replaced, released with
// `free_string` at once, and parsed.
template <class P>
Outcome<P> parse_native_response(char* native_text, const FreeString& free_string) {
    if (native_text == nullptr)
        return plugins::plugin_error("failed", "Native calendar mirror returned an empty response");
    std::string copy = detail::lossy_copy(native_text);
    free_string(native_text);
    return parse_envelope_text<P>(copy);
}

}  // namespace norvanta::calendar_mirror
