// Reading what a native calendar function returned: one JSON envelope, copied and
// released at once, turned into a Result: the payload record or the module's error record.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "plugins/common/error.h"
#include "plugins/calendar-mirror/records.h"

namespace norvanta::calendar_mirror {

using FreeString = std::function<void(char*)>;

namespace detail {

// The envelope text parsed into a JSON value, or a failure with the reader's message.
// Members given twice in the envelope, its payload or its error are refused when they are
// members of those records (`payload_keys` names the payload's).
Result<Json> read_envelope_json(std::string_view text, const std::vector<std::string_view>& payload_keys);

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
Result<P> parse_envelope_text(std::string_view text) {
    auto json = detail::read_envelope_json(text, detail::record_keys<P>());
    if (!json) return detail::parse_failure(json.error());
    auto envelope = decode::decode_value<MacosEnvelope<P>>(*json);
    if (!envelope) return detail::parse_failure(envelope.error());
    if (envelope->ok) {
        if (!envelope->payload)
            return plugins::plugin_error("invalid_response", "Native calendar mirror returned no payload");
        return std::move(*envelope->payload);
    }
    if (!envelope->error) return plugins::plugin_error("failed", "Native calendar mirror failed");
    return plugins::plugin_error_from_record(std::move(*envelope->error));
}

// The one reply parser of the three commands: a null text is a failure (and is not
// released); otherwise the text is copied with invalid UTF-8 replaced, released with
// `free_string` at once, and parsed.
template <class P>
Result<P> parse_native_response(char* native_text, const FreeString& free_string) {
    if (native_text == nullptr)
        return plugins::plugin_error("failed", "Native calendar mirror returned an empty response");
    std::string copy = detail::lossy_copy(native_text);
    free_string(native_text);
    return parse_envelope_text<P>(copy);
}

}  // namespace norvanta::calendar_mirror
