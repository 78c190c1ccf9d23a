// The records the calendar module exchanges with the page and the native bridge.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/decode.h"
#include "plugins/common/error.h"

namespace norvanta::calendar_mirror {

// One scheduled task to mirror.
struct CalendarMirrorEvent {
    std::string id;
    std::string taskId;
    std::string title;
    std::string notes;
    std::string startAt;
    std::string endAt;
    std::string deepLink;
    std::string updatedAt;
};

// The argument of sync_snapshot: every event the managed calendar holds afterwards.
struct SyncSnapshotRequest {
    std::vector<CalendarMirrorEvent> events;
};

struct CalendarSyncResult {
    std::string calendarId;
    std::string calendarTitle;
    std::uint64_t createdCount = 0;
    std::uint64_t updatedCount = 0;
    std::uint64_t removedCount = 0;
    std::uint64_t mirroredCount = 0;
};

enum class CalendarPermissionStatus { Granted, Denied, Default, Unsupported };

struct CalendarPermissionStatusResponse {
    CalendarPermissionStatus status = CalendarPermissionStatus::Default;
};

// The shape of every text the native calendar functions return.
template <class P>
struct MacosEnvelope {
    bool ok = false;
    std::optional<P> payload;
    std::optional<plugins::ErrorRecord> error;
};

}  // namespace norvanta::calendar_mirror

namespace norvanta::decode {

template <>
struct RecordTraits<calendar_mirror::CalendarMirrorEvent> {
    using R = calendar_mirror::CalendarMirrorEvent;
    static constexpr std::string_view name = "CalendarMirrorEvent";
    static constexpr auto fields =
        std::make_tuple(field("id", &R::id), field("taskId", &R::taskId), field("title", &R::title),
                        field("notes", &R::notes), field("startAt", &R::startAt), field("endAt", &R::endAt),
                        field("deepLink", &R::deepLink), field("updatedAt", &R::updatedAt));
};

template <>
struct RecordTraits<calendar_mirror::SyncSnapshotRequest> {
    using R = calendar_mirror::SyncSnapshotRequest;
    static constexpr std::string_view name = "SyncSnapshotRequest";
    static constexpr auto fields = std::make_tuple(field("events", &R::events));
};

template <>
struct RecordTraits<calendar_mirror::CalendarSyncResult> {
    using R = calendar_mirror::CalendarSyncResult;
    static constexpr std::string_view name = "CalendarSyncResult";
    static constexpr auto fields =
        std::make_tuple(field("calendarId", &R::calendarId), field("calendarTitle", &R::calendarTitle),
                        field("createdCount", &R::createdCount), field("updatedCount", &R::updatedCount),
                        field("removedCount", &R::removedCount), field("mirroredCount", &R::mirroredCount));
};

template <>
struct EnumTraits<calendar_mirror::CalendarPermissionStatus> {
    using E = calendar_mirror::CalendarPermissionStatus;
    static constexpr std::pair<std::string_view, E> values[] = {
        {"granted", E::Granted}, {"denied", E::Denied}, {"default", E::Default}, {"unsupported", E::Unsupported}};
};

template <>
struct RecordTraits<calendar_mirror::CalendarPermissionStatusResponse> {
    using R = calendar_mirror::CalendarPermissionStatusResponse;
    static constexpr std::string_view name = "CalendarPermissionStatusResponse";
    static constexpr auto fields = std::make_tuple(field("status", &R::status));
};

template <class P>
struct RecordTraits<calendar_mirror::MacosEnvelope<P>> {
    using R = calendar_mirror::MacosEnvelope<P>;
    static constexpr std::string_view name = "MacosEnvelope";
    static constexpr auto fields =
        std::make_tuple(field("ok", &R::ok), field("payload", &R::payload), field("error", &R::error));
};

}  // namespace norvanta::decode
