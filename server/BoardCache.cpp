/*
 * Keeps finished answer texts by key under one shared mutex: look-ups share the lock, while Keep
 * takes it alone.
 */
#include "server/BoardCache.h"

#include <mutex>

namespace server {

std::shared_ptr<const std::string> BoardCache::Find(const std::string& key, std::int64_t version) const {
    std::shared_lock lock(mutex_);
    const auto it = kept_.find(key);
    if (it == kept_.end() || it->second.version != version) return nullptr;
    return it->second.text;
}

void BoardCache::Keep(const std::string& key, std::int64_t version, std::shared_ptr<const std::string> text) {
    std::unique_lock lock(mutex_);
    const auto it = kept_.find(key);
    if (it != kept_.end()) {
        // Two reads that raced: the one of the later board stays.
        if (it->second.version <= version) it->second = {version, std::move(text)};
        return;
    }
    // Reached only by a key not kept yet, so replacing a text in a full cache empties nothing.
    if (kept_.size() >= capacity_) kept_.clear();
    kept_.emplace(key, Kept{version, std::move(text)});
}

}  // namespace server
