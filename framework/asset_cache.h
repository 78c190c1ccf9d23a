// A small cache of served assets by request path, bounded in bytes: each file of the web export
// is decompressed once while it stays among the most recently served ones.
#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "framework/context.h"

namespace norvanta::framework {

class ServedAssetCache {
public:
    // At most `capacity_bytes` of content in all; a file larger than `max_entry_bytes` is not kept.
    ServedAssetCache(std::size_t capacity_bytes, std::size_t max_entry_bytes);

    // A copy of the kept answer for the path (it becomes the most recently used). Any thread.
    std::optional<ServedAsset> find(const std::string& path);
    // Keeps an answer, dropping the least recently used ones beyond the capacity. Any thread.
    void insert(const std::string& path, const ServedAsset& asset);
    std::size_t size_bytes() const;

private:
    struct Entry {
        std::string path;
        ServedAsset asset;
    };
    mutable std::mutex mutex_;
    std::size_t capacity_;
    std::size_t max_entry_;
    std::size_t bytes_ = 0;
    std::list<Entry> entries_;  // most recently used first
    std::map<std::string, std::list<Entry>::iterator, std::less<>> index_;
};

using ServeAsset = std::function<Result<ServedAsset>(std::string_view request_path)>;

// 4 MiB in all, 1 MiB per file: the whole web export at its current size.
inline constexpr std::size_t kAssetCacheBytes = 4 * 1024 * 1024;
inline constexpr std::size_t kAssetCacheEntryBytes = 1024 * 1024;

// `serve` with a cache of its answers in front (failures are not kept).
ServeAsset with_asset_cache(ServeAsset serve, std::size_t capacity_bytes = kAssetCacheBytes,
                            std::size_t max_entry_bytes = kAssetCacheEntryBytes);

}  // namespace norvanta::framework
