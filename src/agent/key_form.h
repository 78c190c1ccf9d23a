// Whether a piece of text has the form of a key: the same rule the agent service applies to what it
// shows (agentd/lib/secrets.mjs, "the form of a key"), so that an address reads alike whether the
// service or the program lists it.
#pragma once

#include <string>
#include <string_view>

namespace norvanta::agent {

// A run of 16 or more letters and digits that holds both and mixes upper and lower case or switches
// between letters and digits at least four times; a UUID; or a known key prefix ("sk-", "ghp_", ...)
// followed by at least eight letters, digits, "_" or "-" with a digit among them. Words, versions and
// paths ("Taxes2024", "Mistral-7B-Instruct-v0.2") are not keys.
bool looks_like_key(std::string_view piece);

// `text` with every "%XX" escape decoded (malformed escapes kept as written).
std::string percent_decoded(std::string_view text);

}  // namespace norvanta::agent
