/*
 * Served answers sit in a list ordered by use, with a map from path to list node that finds an
 * entry without walking the list. The wrapper asks the cache first and calls the wrapped function
 * on a miss. One mutex guards list, map and byte count, which have to change together.
 */
#include "framework/asset_cache.h"

#include <memory>

namespace norvanta::framework {

ServedAssetCache::ServedAssetCache(std::size_t capacity_bytes, std::size_t max_entry_bytes)
    : capacity_(capacity_bytes), max_entry_(max_entry_bytes) {}

std::optional<ServedAsset> ServedAssetCache::find(const std::string& path) {
    std::lock_guard guard(mutex_);
    auto it = index_.find(path);
    if (it == index_.end()) return std::nullopt;
    // Splicing relinks the node without moving it, so the iterator held in index_ stays valid.
    entries_.splice(entries_.begin(), entries_, it->second);
    return it->second->asset;
}

void ServedAssetCache::insert(const std::string& path, const ServedAsset& asset) {
    const std::size_t size = asset.bytes.size();
    if (size > max_entry_ || size > capacity_) return;
    std::lock_guard guard(mutex_);
    if (auto it = index_.find(path); it != index_.end()) {
        bytes_ -= it->second->asset.bytes.size();
        entries_.erase(it->second);
        index_.erase(it);
    }
    // With a capacity of 4 MiB and 3.5 MiB kept, a 1 MiB file drops entries from the back until at
    // most 3 MiB remain.
    while (!entries_.empty() && bytes_ + size > capacity_) {
        bytes_ -= entries_.back().asset.bytes.size();
        index_.erase(entries_.back().path);
        entries_.pop_back();
    }
    entries_.push_front(Entry{path, asset});
    index_.emplace(path, entries_.begin());
    bytes_ += size;
}

std::size_t ServedAssetCache::size_bytes() const {
    std::lock_guard guard(mutex_);
    return bytes_;
}

ServeAsset with_asset_cache(ServeAsset serve, std::size_t capacity_bytes, std::size_t max_entry_bytes) {
    auto cache = std::make_shared<ServedAssetCache>(capacity_bytes, max_entry_bytes);
    return [serve = std::move(serve), cache](std::string_view request_path) -> Result<ServedAsset> {
        const std::string path(request_path);
        if (auto kept = cache->find(path)) return std::move(*kept);
        if (!serve) return fail("asset not found: " + path);
        // Runs outside the cache's lock, so two threads missing the same path may both serve it;
        // the later insert replaces the earlier entry.
        auto served = serve(request_path);
        if (served) cache->insert(path, *served);
        return served;
    };
}

}  // namespace norvanta::framework
