// What a module may ask of the document that called it, beyond its answer: running a script in it,
// and saving one of its Blobs to a private file. Both hold only while that document is its page's
// current one (the bridge's generation); GUI thread only.
#pragma once

#include <QPointer>
#include <cstdint>
#include <functional>
#include <string>

#include "framework/bridge.h"
#include "framework/module.h"

class QWebEngineProfile;

namespace norvanta::framework {

// Whether the document of `generation` is still its page's current one.
inline bool is_current_document(const QPointer<PageBridge>& page, std::uint64_t generation) {
    return page && page->generation() == generation;
}

// Runs `script` in the document of `generation` and hands `done` its value; nothing is run, and
// `done` never runs, once that document is gone (a script sent just before the document went
// ran in it or in none: its value is then dropped).
void run_in_document(const QPointer<PageBridge>& page, std::uint64_t generation, const std::string& script,
                     std::function<void(ScriptResult)> done);

// Saves a Blob of the document of `generation` (its object URL `url`) to a private file: the
// folder "request-bodies" beside the profile's cache. A URL that is not one of the document's own
// object URLs is refused; a document that is gone saves nothing.
// The folder those saves go to: "request-bodies" beside the profile's cache; empty when the
// profile keeps no files.
QString request_bodies_folder(const QWebEngineProfile& profile);

void save_in_document(const QPointer<PageBridge>& page, std::uint64_t generation, const std::string& url,
                      std::function<void(Result<std::string>)> done);

}  // namespace norvanta::framework
