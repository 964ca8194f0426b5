/*
 * Holds loaded resources in one process-wide map, keyed by type and path, so one path can be
 * loaded as two kinds. Load in the header tries Find, then IsKnownMissing, and only then reads
 * files and calls Store, so a failed load is warned about once and not tried again until Clear.
 */
#include "engine/assets/Resources.h"

#include <map>
#include <utility>

#include "engine/base/Log.h"

namespace engine {
namespace {
using Key = std::pair<std::type_index, std::string>;
struct Store_ {
    std::filesystem::path root = "assets";
    std::map<Key, std::unique_ptr<Resource>> loaded;
};
Store_& S() {
    static Store_ s;
    return s;
}
}  // namespace

void Resources::SetRoot(std::filesystem::path root) { S().root = std::move(root); }
const std::filesystem::path& Resources::root() { return S().root; }

Resource* Resources::Find(std::type_index type, std::string_view path) {
    auto it = S().loaded.find(Key(type, std::string(path)));
    return it == S().loaded.end() ? nullptr : it->second.get();
}

// A null entry records a failed load; Find alone can't tell that from no entry.
bool Resources::IsKnownMissing(std::type_index type, std::string_view path) {
    auto it = S().loaded.find(Key(type, std::string(path)));
    return it != S().loaded.end() && !it->second;
}

Resource* Resources::Store(std::type_index type, std::string_view path, std::unique_ptr<Resource> r) {
    if (!r) {
        Log::Warning("Missing resource: " + std::string(path));
    } else {
        r->path_ = std::string(path);
    }
    Resource* raw = r.get();
    S().loaded[Key(type, std::string(path))] = std::move(r);
    return raw;
}

// The map owns the resources, so pointers handed out by Load dangle after this.
void Resources::Clear() { S().loaded.clear(); }
std::size_t Resources::loadedCount() { return S().loaded.size(); }

}  // namespace engine
