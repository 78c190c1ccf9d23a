/*
 * Decides which address may start a session and which scheme ends it, without keeping any state.
 * The check of a callback scheme and the test of a navigation share one comparison, so both ignore
 * letter case alike.
 */
#include "native/desktop_auth/session_rules.h"

#include <QString>
#include <QUrl>

#include <cctype>

namespace norvanta::desktop_auth {

bool is_allowed_start_url(std::string_view text) {
    QUrl url(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

bool is_valid_callback_scheme(std::string_view text) {
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    // A scheme the session itself loads pages from would end it on its first page.
    for (std::string_view web : {"http", "https", "about", "data", "blob"})
        if (reaches_callback(text, web)) return false;
    return true;
}

bool reaches_callback(std::string_view target_scheme, std::string_view callback_scheme) {
    // Equal lengths keep the index within both texts, and "http" does not match "https".
    if (target_scheme.size() != callback_scheme.size()) return false;
    for (std::size_t i = 0; i < target_scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(target_scheme[i])) !=
            std::tolower(static_cast<unsigned char>(callback_scheme[i])))
            return false;
    return true;
}

}  // namespace norvanta::desktop_auth
