/*
 * Resources live in one map per store, keyed by type and path, where an empty entry marks a path
 * already found missing. Load asks Find, then IsKnownMissing, and only then reads the files and
 * hands the result to Keep, so a missing resource is searched for and warned about once per store
 * and root.
 */
#include "engine/assets/Resources.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "engine/base/Context.h"
#include "engine/base/Log.h"

namespace engine {

struct ResourceStore {
    using Key = std::pair<std::type_index, std::string>;
    std::filesystem::path root;
    // The type is part of the key, so one path can be held as two kinds at once.
    std::map<Key, std::unique_ptr<Resource>> loaded;
};

Resources::Store& Resources::Current() {
    static Store process{"assets", {}};
    const Context* c = Context::Current();
    return c && c->resources ? *c->resources : process;
}

Resources::Scope::Scope(std::filesystem::path root)
    : store_(new Store{root.empty() ? Current().root : std::move(root), {}}) {}

Resources::Scope::~Scope() { delete store_; }

void Resources::SetRoot(std::filesystem::path root) {
    Store& s = Current();
    if (root == s.root) return;
    // Pointers handed out earlier dangle from here on; paths recorded as missing are forgotten too
    // and will be tried again.
    s.loaded.clear();
    s.root = std::move(root);
}

const std::filesystem::path& Resources::root() { return Current().root; }

Resource* Resources::Find(std::type_index type, std::string_view path) {
    Store& s = Current();
    auto it = s.loaded.find(Store::Key(type, std::string(path)));
    return it == s.loaded.end() ? nullptr : it->second.get();
}

bool Resources::IsKnownMissing(std::type_index type, std::string_view path) {
    Store& s = Current();
    auto it = s.loaded.find(Store::Key(type, std::string(path)));
    return it != s.loaded.end() && !it->second;
}

Resource* Resources::Keep(std::type_index type, std::string_view path, std::unique_ptr<Resource> r) {
    if (!r) {
        Log::Warning("Missing resource: " + std::string(path));
    } else {
        r->path_ = std::string(path);
    }
    Resource* raw = r.get();
    Current().loaded[Store::Key(type, std::string(path))] = std::move(r);
    return raw;
}

std::size_t Resources::loadedCount() { return Current().loaded.size(); }

}  // namespace engine
