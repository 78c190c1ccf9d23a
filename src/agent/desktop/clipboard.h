// The system clipboard as text, through the GUI toolkit's clipboard on the GUI thread.
#pragma once

#include <string>

#include "core/command.h"
#include "core/result.h"

namespace norvanta {

// {"content": text, "ok": true}; an empty clipboard reads "".
Result<Json> get_local_clipboard(AppHost& host);
// {"ok": true}
Result<Json> set_local_clipboard(AppHost& host, const std::string& content);

}  // namespace norvanta
