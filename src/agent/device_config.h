// Renaming the paired device: the program edits the `device` section of config.json itself.
#pragma once

#include <optional>
#include <string>

#include "core/json_text.h"
#include "core/result.h"

namespace norvanta::agent {

// The document with `device.name` set, from the file's text (nullopt: the file could not be
// read). Fails with "device_config_invalid" when `device` is not an object and with
// "device_not_configured" unless serverUrl, deviceId and deviceToken are non-empty strings.
Result<Json> config_with_device_name(const std::optional<std::string>& config_text, const std::string& name);

// The document as config.json holds it: two-space indentation, sorted keys, no final newline.
Result<std::string> encode_config(const Json& document);

// Replaces the file atomically (temporary file in the same folder, mode 0600, renamed over),
// creating its folder first.
Status write_config_file(const std::string& path, const std::string& bytes);

// The whole rename: trims the name, edits and writes config.json; {"name":..,"ok":true}.
Result<Json> update_local_device_name(const std::string& name);

}  // namespace norvanta::agent
