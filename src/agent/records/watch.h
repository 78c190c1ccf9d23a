// Watched paths and the changes seen in them.
#pragma once

#include <optional>
#include <string>

#include "core/decode.h"

namespace norvanta::agent {

struct LocalFileWatch {
    std::string id;
    std::string path;
    bool recursive = false;
    std::string created_at;
};

struct LocalFileWatchEvent {
    std::string id;
    std::string watch_id;
    std::string path;
    std::string event_type;
    std::optional<std::string> filename;
    std::string at;
};

}  // namespace norvanta::agent

template <>
struct norvanta::decode::RecordTraits<norvanta::agent::LocalFileWatch> {
    using R = norvanta::agent::LocalFileWatch;
    static constexpr std::string_view name = "LocalFileWatch";
    static constexpr auto fields =
        std::make_tuple(field("id", &R::id), field("path", &R::path), field("recursive", &R::recursive),
                        field("created_at", &R::created_at));
};

template <>
struct norvanta::decode::RecordTraits<norvanta::agent::LocalFileWatchEvent> {
    using R = norvanta::agent::LocalFileWatchEvent;
    static constexpr std::string_view name = "LocalFileWatchEvent";
    static constexpr auto fields =
        std::make_tuple(field("id", &R::id), field("watch_id", &R::watch_id), field("path", &R::path),
                        field("event_type", &R::event_type), field("filename", &R::filename), field("at", &R::at));
};
