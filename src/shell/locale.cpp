/*
 * Maps language names to the shell's four supported locales and supplies the tag and tray labels
 * of each. Text is trimmed of Unicode white space and judged by its first two letters; blank text
 * falls back to the system's language, which is looked up in the environment variables. Whatever
 * isn't recognised becomes English. The stored locale is read through current_shell_locale, which
 * turns a failed access into an error.
 */
#include "shell/locale.h"

#include "core/env.h"

#include <cstdint>
#include <cstdlib>

namespace norvanta {

namespace {

struct LocaleTexts {
    std::string_view tag;
    std::string_view show;
    std::string_view quit;
};

// Indexed by the numeric value of ShellLocale, so the rows must keep the order of that enum, and a
// new row also needs the bound 4 in texts raised.
constexpr LocaleTexts kTexts[] = {
    {"en-US", "Show Window", "Quit"},
    {"zh-CN", "显示窗口", "退出"},
    {"fr-FR", "Afficher la fenetre", "Quitter"},
    {"es-ES", "Mostrar ventana", "Salir"},
};

const LocaleTexts& texts(ShellLocale locale) {
    auto index = static_cast<unsigned>(locale);
    // The cast to unsigned makes a negative value large, so one comparison sends anything out of
    // range to the first row.
    return kTexts[index < 4 ? index : 0];
}

bool is_unicode_space(std::uint32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Decodes the well-formed UTF-8 character at `at`; returns its length (0 when ill-formed).
std::size_t decode_at(std::string_view text, std::size_t at, std::uint32_t& code) {
    auto b = static_cast<unsigned char>(text[at]);
    std::size_t length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || at + length > text.size()) return 0;
    // Keeps the payload bits of the first byte; the loop adds six bits for each further byte. E3
    // 80 80 gives 3, then 0xC0, then 0x3000, the ideographic space.
    code = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t i = 1; i < length; ++i) {
        auto c = static_cast<unsigned char>(text[at + i]);
        if ((c & 0xC0) != 0x80) return 0;
        code = (code << 6) | (c & 0x3F);
    }
    return length;
}

std::string_view trim_unicode(std::string_view text) {
    // Leading white space.
    std::size_t start = 0;
    while (start < text.size()) {
        std::uint32_t code = 0;
        std::size_t length = decode_at(text, start, code);
        // An undecodable byte ends the trimming and stays in the text.
        if (length == 0 || !is_unicode_space(code)) break;
        start += length;
    }
    text.remove_prefix(start);
    // Trailing white space: step back over one character at a time.
    while (!text.empty()) {
        // Moves back over at most three continuation bytes to where the last character should
        // begin.
        std::size_t at = text.size() - 1;
        while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80 && text.size() - at < 4) --at;
        std::uint32_t code = 0;
        std::size_t length = decode_at(text, at, code);
        // The character must fill the whole tail. With a space followed by a stray 0x80, the space
        // decodes to length 1 but the tail is 2 bytes long, so nothing is removed.
        if (length != text.size() - at || !is_unicode_space(code)) break;
        text.remove_suffix(length);
    }
    return text;
}

}  // namespace

std::string_view shell_locale_tag(ShellLocale locale) { return texts(locale).tag; }
std::string_view tray_show_label(ShellLocale locale) { return texts(locale).show; }
std::string_view tray_quit_label(ShellLocale locale) { return texts(locale).quit; }

// "zh_TW.UTF-8" becomes "zh-tw.utf-8" and gives Zh by its prefix; the region has no influence.
// Only ASCII letters are lowered.
ShellLocale parse_shell_locale(std::optional<std::string_view> text, ShellLocale system_locale) {
    std::string_view trimmed = trim_unicode(text.value_or(std::string_view{}));
    if (trimmed.empty()) return system_locale;
    std::string normalized(trimmed);
    for (char& c : normalized) {
        if (c == '_') c = '-';
        else if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    if (normalized.size() == 1) return ShellLocale::En;
    std::string_view prefix = std::string_view(normalized).substr(0, 2);
    if (prefix == "zh") return ShellLocale::Zh;
    if (prefix == "fr") return ShellLocale::Fr;
    if (prefix == "es") return ShellLocale::Es;
    return ShellLocale::En;
}

// The system's language is looked up only for blank text. That lookup uses the two-argument
// overload, so the two can't call each other endlessly.
ShellLocale parse_shell_locale(std::optional<std::string_view> text) {
    std::string_view trimmed = trim_unicode(text.value_or(std::string_view{}));
    if (trimmed.empty()) return system_shell_locale();
    return parse_shell_locale(trimmed, ShellLocale::En);
}

// The first variable with a usable value wins, and later ones aren't consulted even if its
// language turns out to be unsupported.
std::optional<std::string> preferred_language(const EnvironmentLookup& lookup) {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        auto value = lookup(name);
        if (!value || value->empty()) continue;
        // LANGUAGE may hold a list: "fr:en" gives "fr". With ":en" the first entry is empty, and
        // the search goes on to LC_ALL instead of trying "en".
        if (std::string_view(name) == "LANGUAGE") {
            std::string first = value->substr(0, value->find(':'));
            if (first.empty()) continue;
            return first;
        }
        return value;
    }
    return std::nullopt;
}

// English is passed as the fallback, so values such as "C" or "C.UTF-8" end there too.
ShellLocale system_shell_locale(const EnvironmentLookup& lookup) {
    auto language = preferred_language(lookup);
    if (!language) return ShellLocale::En;
    if (trim_unicode(*language).empty()) return ShellLocale::En;
    return parse_shell_locale(*language, ShellLocale::En);
}

ShellLocale system_shell_locale() { return system_shell_locale(env_value); }

Result<ShellLocale> current_shell_locale(AppState& state) {
    // The locale is copied out, so the caller keeps no reference into the shared state.
    auto locale = state.shell_locale.with([](ShellLocale& value) { return value; });
    if (!locale) return fail(std::string(kShellLocaleStatePoisoned));
    return *locale;
}

}  // namespace norvanta
