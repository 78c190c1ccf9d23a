// The compressed web export as the asset packer writes it: one Brotli stream per file
// (files with identical contents share one stream) inside one blob, an index sorted by
// key, the script-hash list and the inline-script hashes of each page.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace norvanta::assets {

struct AssetEntry {
    std::string_view key;  // "/index.html", "/today/index.html", ...
    std::uint32_t offset;  // of the Brotli stream in the blob
    std::uint32_t size;    // of the Brotli stream
};

// The hashes ("'sha256-<base64>'") of the inline scripts of one page.
struct PageHashes {
    std::string_view page;  // the page's key
    std::span<const std::string_view> hashes;
};

struct AssetTable {
    std::string_view blob;
    std::span<const AssetEntry> entries;              // sorted by key, keys unique
    std::span<const std::string_view> script_hashes;  // one per script file of the export
    std::span<const PageHashes> page_inline_hashes;   // sorted by page
};

// The table of the web export embedded in this program.
const AssetTable& embedded_asset_table();

}  // namespace norvanta::assets
