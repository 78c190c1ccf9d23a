// Serving the embedded web export: request paths resolved to files of the asset table.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/asset_table.h"
#include "core/result.h"

namespace norvanta::assets {

struct Asset {
    std::string key;           // the table key that answered, e.g. "/today/index.html"
    std::string bytes;         // the whole file (pages carry the content-security policy)
    std::string content_type;  // e.g. "text/html"
};

// The framework's handler for the app's scheme. `request_path` is the path of the
// request URL (a query or fragment is ignored). Resolution: remove one trailing "/",
// percent-decode (invalid UTF-8 replaced), empty -> "index.html", else drop the leading
// "/"; then the path itself, path + ".html", path + "/index.html"; a dynamic route
// ("task/<id>", "journeys/<id>", "review/companion/<id>", also their payload files) answers
// from its "__norvanta__" export; last "index.html". None found: "asset not found: <path>".
// HTML pages get a <meta> content-security policy with the page's inline-script hashes.
Result<Asset> serve_asset(std::string_view request_path);
Result<Asset> serve_asset(const AssetTable& table, std::string_view request_path);

// The file under exactly this key ("/index.html"), decompressed, unchanged; nullopt when absent.
std::optional<std::string> get_asset(std::string_view key);
std::optional<std::string> get_asset(const AssetTable& table, std::string_view key);

// Every key of the table, sorted.
std::vector<std::string_view> asset_keys(const AssetTable& table = embedded_asset_table());

// The script-hash list followed by the page's inline-script hashes.
std::vector<std::string_view> script_hashes_for_page(const AssetTable& table, std::string_view page);

// The content type of a file by its key's extension, PNG and MP3 recognised from the content.
std::string content_type_for(std::string_view key, std::string_view bytes);

// Percent-decodes `text`; invalid UTF-8 in the result becomes U+FFFD.
std::string percent_decode_lossy(std::string_view text);

}  // namespace norvanta::assets
