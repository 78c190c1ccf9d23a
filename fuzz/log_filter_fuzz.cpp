// The log filter specification: the first line is NORVANTA_LOG, the rest a message. Any
// specification parses (its bad parts as warnings) and any message is matched in linear time.
#include <cstddef>
#include <cstdint>
#include <string>

#include "log/filter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t line = input.find('\n');
    const std::string spec = input.substr(0, line);
    const std::string message = line == std::string::npos ? std::string() : input.substr(line + 1);
    auto parsed = norvanta::log::parse_filter_spec(spec);
    for (const auto& error : parsed.errors) (void)norvanta::log::warning_line(error);
    for (auto level : {norvanta::log::Level::Error, norvanta::log::Level::Info, norvanta::log::Level::Trace})
        (void)parsed.filter.matches(level, "kelvra_app_native_lib::shell", message);
    (void)parsed.filter.max_level();
    return 0;
}
