// JSON written by another program (the agent service's answers and the files it keeps), read as
// the engine's own JSON reader (JSON.parse) reads it.
//
// A `\uXXXX` escape may name half of a surrogate pair on its own (a text cut between the halves,
// or a peer that passes such a text on); the engine's reader takes it as one unreadable
// character, while nlohmann's parser refuses the whole text. Here such an escape stands for
// U+FFFD: one bad character costs one character, never the answer.
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "core/json_text.h"
#include "core/result.h"

namespace norvanta {

// The JSON library's message for a failure without its "[json.exception...] " tag.
std::string reader_message(const std::exception& e);

// `text` with every escape of a lone surrogate (a high one not followed at once by an escaped
// low one, or a low one not preceded by a high one) written as `\uFFFD`; nullopt when there is
// none. One pass; escapes of valid pairs and every other character stay as they are.
std::optional<std::string> lone_surrogate_escapes_replaced(std::string_view text);

// Parses JSON text from a peer as above; the failure's message is the reader's own.
// `callback` is nlohmann's parser callback (e.g. to notice duplicate keys), or none.
Result<Json> read_peer_json(std::string_view text, const Json::parser_callback_t& callback = nullptr);

}  // namespace norvanta
