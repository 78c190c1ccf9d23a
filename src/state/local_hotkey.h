// One in-app hotkey registration, kept in memory for the life of the process.
#pragma once

#include <optional>
#include <string>
#include <tuple>

#include "core/decode.h"

namespace norvanta {

struct LocalHotkey {
    std::string id;                          // "local-" + 16 lower-case hex digits
    std::string accelerator;                 // normalised, never empty
    std::optional<std::string> description;  // stored as given
    std::optional<std::string> action;       // stored as given
    std::string created_at;                  // decimal milliseconds since 1970-01-01 UTC
};

}  // namespace norvanta

template <>
struct norvanta::decode::RecordTraits<norvanta::LocalHotkey> {
    static constexpr std::string_view name = "LocalHotkey";
    static constexpr auto fields =
        std::make_tuple(field("id", &LocalHotkey::id), field("accelerator", &LocalHotkey::accelerator),
                        field("description", &LocalHotkey::description), field("action", &LocalHotkey::action),
                        field("created_at", &LocalHotkey::created_at));
};
