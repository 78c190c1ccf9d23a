// The application state: the only state shared across commands. Each member sits behind
// its own lock.
#pragma once

#include <vector>

#include "state/guarded.h"
#include "state/local_hotkey.h"

namespace norvanta {

// The shell language: en, zh, fr, es, shown to the page as "en-US", "zh-CN", "fr-FR", "es-ES".
enum class ShellLocale { En = 0, Zh = 1, Fr = 2, Es = 3 };

struct AppState {
    explicit AppState(ShellLocale locale) : shell_locale(locale) {}

    Guarded<ShellLocale> shell_locale;
    Guarded<std::vector<LocalHotkey>> local_hotkeys;
};

}  // namespace norvanta
