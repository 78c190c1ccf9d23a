// The shell language: its page tag, the tray labels, parsing of a language text and the
// system's preferred language.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "state/app_state.h"

namespace norvanta {

// "en-US", "zh-CN", "fr-FR", "es-ES"
std::string_view shell_locale_tag(ShellLocale locale);

// The labels of the tray items "show" and "quit" ("Show Window" / "Quit", ...).
std::string_view tray_show_label(ShellLocale locale);
std::string_view tray_quit_label(ShellLocale locale);

// The ids of the two tray items, in menu order.
inline constexpr std::string_view kTrayShowId = "show";
inline constexpr std::string_view kTrayQuitId = "quit";
// The id of the tray icon.
inline constexpr std::string_view kTrayIconId = "main";

inline constexpr std::string_view kShellLocaleStatePoisoned = "shell_locale_state_poisoned";

// Parses a language text: trimmed (Unicode white space), empty -> the system language,
// "_" -> "-", ASCII lower-cased, one byte -> en, else by the first two bytes zh/fr/es/en.
ShellLocale parse_shell_locale(std::optional<std::string_view> text);
// The same with the system language given (for an empty text).
ShellLocale parse_shell_locale(std::optional<std::string_view> text, ShellLocale system_locale);

// Reads an environment variable; nullopt when unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// The first entry of the user's preferred languages: the first non-empty of LANGUAGE
// (its first ":"-separated entry), LC_ALL, LC_MESSAGES, LANG; nullopt when none is set.
std::optional<std::string> preferred_language(const EnvironmentLookup& lookup);

// The system's shell language: en when no language is set or it is blank.
ShellLocale system_shell_locale();
ShellLocale system_shell_locale(const EnvironmentLookup& lookup);

// The language stored in the state, or "shell_locale_state_poisoned".
Result<ShellLocale> current_shell_locale(AppState& state);

}  // namespace norvanta
