// Saves a Blob of a page's document to a private file through the engine's download machinery,
// which reads the Blob in the program's main process: its bytes never travel through the page's
// script or its channel, so a large request body leaves at the engine's own pace.
#pragma once

#include <QString>
#include <functional>

#include "core/result.h"

class QWebEnginePage;

namespace norvanta::framework {

// Whether `url` is an object URL made by a document of `origin` (as the page's location shows it,
// "scheme://host[:port]"): "blob:<origin>/<id>". Nothing else is ever saved, so that a save never
// fetches an address of the network.
bool is_own_object_url(const QString& url, const QString& origin);

// Makes `folder` (only this user may enter it) when missing and empties it of what an earlier
// launch left there, once per launch: at start, so that what a launch that was killed in the
// middle of a save left goes at once.
bool prepare_save_folder(const QString& folder);

// Saves the Blob at `url` (see is_own_object_url) into a new file of `folder`, a folder only this
// user may enter, which is made when missing and emptied of what an earlier launch left there.
// `done` gets the file's path, or why it could not be saved; it runs on the GUI thread, once,
// unless the page is gone first. The caller removes the file.
void save_page_blob(QWebEnginePage& page, const QString& url, const QString& folder,
                    std::function<void(Result<QString>)> done);

}  // namespace norvanta::framework
