/*
 * Keeps the hotkey records in state.local_hotkeys and finds them by normalized accelerator or by
 * id. Registering and dispatching both pass the accelerator through normalize_accelerator, so
 * spellings that differ in spacing still meet. The list is reached through local_hotkeys.with,
 * which runs a lambda on it and gives back a value that tests false when the state is poisoned.
 * Records are handed out as copies.
 */
#include "agent/desktop/hotkeys.h"

#include <chrono>
#include <cstdio>

#include "agent/desktop/siphash.h"
#include "native/text/utf8.h"

namespace norvanta {
namespace {

constexpr const char* kPoisoned = "hotkey_state_poisoned";

}  // namespace

// " Ctrl + + K" gives the parts " Ctrl ", " " and " K"; the middle one is empty once trimmed, so
// the result is "Ctrl+K". Case and order are kept: "ctrl+k" and "K+Ctrl" are different
// accelerators.
std::string normalize_accelerator(std::string_view accelerator) {
    std::string out;
    std::size_t start = 0;
    // The <= allows one last pass with start equal to the size, as after the plus in "Ctrl+"; it
    // finds an empty part, which is dropped. The loop ends because a part without a plus after it
    // sets start to size + 1.
    while (start <= accelerator.size()) {
        std::size_t plus = accelerator.find('+', start);
        if (plus == std::string_view::npos) plus = accelerator.size();
        std::string_view part = text::trim_unicode_white_space(accelerator.substr(start, plus - start));
        if (!part.empty()) {
            if (!out.empty()) out += '+';
            out.append(part);
        }
        start = plus + 1;
    }
    return out;
}

// The id depends on the accelerator and the millisecond alone, so the same accelerator registered
// twice within one millisecond gets the same id.
std::string local_hotkey_id(std::string_view normalized_accelerator, std::uint64_t millis) {
    std::string text(normalized_accelerator);
    text += ':';
    text += std::to_string(millis);
    text += '\xFF';
    // Sixteen digits for a 64-bit value plus the closing NUL. %016llx pads with zeros, so an id is
    // always 22 characters long.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(siphash13_zero_key(text)));
    return std::string("local-") + hex;
}

std::uint64_t wall_clock_millis() {
    auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
    // A negative count cast to unsigned would turn into a huge number, so times before 1970 become
    // 0.
    return millis < 0 ? 0 : static_cast<std::uint64_t>(millis);
}

Result<LocalHotkey> register_local_hotkey(AppState& state, std::string_view accelerator,
                                          std::optional<std::string> description, std::optional<std::string> action) {
    std::string normalized = normalize_accelerator(accelerator);
    // Input such as "" or " + " has no part left after normalizing and is refused, so registering
    // never stores an empty accelerator.
    if (normalized.empty()) return fail("hotkey_accelerator_required");
    LocalHotkey record;
    record.id = local_hotkey_id(normalized, wall_clock_millis());
    record.accelerator = std::move(normalized);
    record.description = std::move(description);
    record.action = std::move(action);
    // The clock is read a second time here, so created_at can be later than the time hashed into
    // the id; do not compute one from the other.
    record.created_at = std::to_string(wall_clock_millis());
    // No search for an equal accelerator is made: registering it again adds another record, and a
    // dispatch then returns both. The record is copied in because it is also returned below.
    auto stored = state.local_hotkeys.with([&](std::vector<LocalHotkey>& list) {
        list.push_back(record);
        return true;
    });
    if (!stored) return fail(kPoisoned);
    return record;
}

Result<std::vector<LocalHotkey>> list_local_hotkeys(AppState& state) {
    auto copy = state.local_hotkeys.with([](std::vector<LocalHotkey>& list) { return list; });
    if (!copy) return fail(kPoisoned);
    // The vector is already a copy of the list, so moving it out leaves the stored records
    // untouched.
    return std::move(*copy);
}

Result<Json> unregister_local_hotkey(AppState& state, const std::string& hotkey_id) {
    auto removed = state.local_hotkeys.with([&](std::vector<LocalHotkey>& list) {
        auto before = list.size();
        // Removes each record with this id, not just the first.
        std::erase_if(list, [&](const LocalHotkey& h) { return h.id == hotkey_id; });
        return list.size() < before;
    });
    if (!removed) return fail(kPoisoned);
    // Two levels of answer: removed tests false when the state is poisoned, while *removed says
    // whether the list got shorter.
    return Json{{"hotkey_id", hotkey_id}, {"ok", true}, {"removed", *removed}};
}

Result<std::vector<LocalHotkey>> dispatch_local_hotkey(AppHost& host, std::string_view accelerator) {
    std::string normalized = normalize_accelerator(accelerator);
    // Finding the matches and emitting the event share one hold of the list, so no register or
    // unregister can come between them. An accelerator that normalizes to nothing gives an empty
    // list and no event, not an error.
    auto matches = host.state().local_hotkeys.with([&](std::vector<LocalHotkey>& list) {
        std::vector<LocalHotkey> found;
        for (const auto& h : list)
            if (h.accelerator == normalized) found.push_back(h);
        // The event goes out while the registry is still held.
        if (!found.empty()) {
            // Encoding is inside the try as well as the emission, so whatever either throws stays
            // in the lambda and the matches are still returned.
            try {
                host.emit(kLocalHotkeyEvent, decode::encode_text(found));
            } catch (...) {
                // A failed emission does not fail the dispatch.
            }
        }
        return found;
    });
    if (!matches) return fail(kPoisoned);
    return std::move(*matches);
}

}  // namespace norvanta
