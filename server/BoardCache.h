#pragma once
// Answers of leaderboard reads as they were sent, kept beside the board's number in the store
// (Store::BoardVersion) at the time they were read: while the number stands, a read is a look-up
// and a copy, with no query of the board and no JSON to build. The number moves on with every
// change to the board through any server of the store, so nothing kept is ever served stale.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>

namespace server {

class BoardCache {
public:
    // Past `capacity` texts the cache starts again empty: the board names and players a client can
    // ask for are unbounded, the memory is not.
    explicit BoardCache(std::size_t capacity) : capacity_(capacity) {}

    // What was kept under `key` when the board stood at `version`; null when nothing was.
    std::shared_ptr<const std::string> Find(const std::string& key, std::int64_t version) const;
    // Keeps `text`, read at `version`, unless something read later is kept already.
    void Keep(const std::string& key, std::int64_t version, std::shared_ptr<const std::string> text);

private:
    struct Kept {
        std::int64_t version = 0;
        std::shared_ptr<const std::string> text;
    };
    std::size_t capacity_;
    mutable std::shared_mutex mutex_;
    std::unordered_map<std::string, Kept> kept_;
};

}  // namespace server
