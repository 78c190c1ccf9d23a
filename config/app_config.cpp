/*
 * Builds one shared record from compiled-in constants on first request, parsing the version text
 * strictly on the way, and finds module settings by scanning their table.
 */
#include "config/app_config.h"

namespace norvanta::config {

namespace {

std::optional<unsigned> parse_version_part(std::string_view part) {
    // At most nine digits keeps the value within 999,999,999, so the arithmetic below cannot
    // overflow a 32-bit unsigned.
    if (part.empty() || part.size() > 9) return std::nullopt;
    if (part.size() > 1 && part.front() == '0') return std::nullopt;
    unsigned value = 0;
    for (char c : part) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + unsigned(c - '0');
    }
    return value;
}

AppConfig build_app_config() {
    AppConfig config;
    // A malformed version text gives 0.0.0 here, not an error.
    config.package.version = parse_version(kVersionText).value_or(Version{});
    config.dev_build = dev_build();
    return config;
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
    Version version;
    unsigned* parts[] = {&version.major, &version.minor, &version.patch};
    for (int i = 0; i < 3; ++i) {
        std::size_t end = i < 2 ? text.find('.') : text.size();
        if (end == std::string_view::npos) return std::nullopt;
        auto part = parse_version_part(text.substr(0, end));
        if (!part) return std::nullopt;
        *parts[i] = *part;
        text.remove_prefix(i < 2 ? end + 1 : end);
    }
    return version;
}

const AppConfig& app_config() {
    static const AppConfig config = build_app_config();
    return config;
}

bool dev_build() {
#ifdef NORVANTA_DEV_BUILD
    return true;
#else
    return false;
#endif
}

std::optional<std::string_view> module_setting(std::string_view module) {
    // Names must match exactly, including case.
    for (const auto& setting : kModuleSettings)
        if (setting.module == module) return setting.json;
    return std::nullopt;
}

}  // namespace norvanta::config
