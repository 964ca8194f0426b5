#pragma once
// The resource store: load by path ("Prefabs/Arrow", "Audio/FlapSound"), once, kept for the run.
// A missing resource loads as empty (nullptr) with one warning line, never a crash.
//
// Ownership: every application owns a store of its own (engine/app/Application.h holds a
// Resources::Scope from its first to its last moment, and its context points at it). Load fills
// the store of the context in use (engine/base/Context.h), rooted at its application's content
// folder; the pointers it hands out stay valid until that application is gone, after its scene
// objects and systems, and never longer: keep none past it. When the application ends, what it
// loaded is freed. Without an application (tools, tests of one resource kind) the process's own
// store is used, rooted at "assets" until SetRoot says otherwise.
//
// A resource kind T provides
//     static std::unique_ptr<T> LoadResource(const std::filesystem::path& assetRoot, std::string_view path);
// returning nullptr when the files are missing or unreadable.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace engine {

// What one store holds (engine/assets/Resources.cpp); an application's context points at its own.
struct ResourceStore;

class Resource {
public:
    virtual ~Resource() = default;
    const std::string& path() const { return path_; }

private:
    friend class Resources;
    std::string path_;
};

class Resources {
    using Store = ResourceStore;

public:
    // A store of its own for as long as the scope lives, read from `root` (empty: the root of the
    // store in use when it begins). Whoever owns the scope points a context at its store.
    class Scope {
    public:
        explicit Scope(std::filesystem::path root);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        ResourceStore& store() { return *store_; }

    private:
        Store* store_;
    };

    // The current store's content folder. Changing it forgets everything that store loaded from
    // the old folder, so every resource comes from the folder that is current: only change it
    // while nothing holds a resource.
    static void SetRoot(std::filesystem::path root);
    static const std::filesystem::path& root();

    template <class T>
    static T* Load(std::string_view path) {
        if (Resource* cached = Find(typeid(T), path)) return static_cast<T*>(cached);
        if (IsKnownMissing(typeid(T), path)) return nullptr;
        std::unique_ptr<T> loaded = T::LoadResource(root(), path);
        return static_cast<T*>(Keep(typeid(T), path, std::move(loaded)));
    }

    // Paths the current store has looked up, found or missing.
    static std::size_t loadedCount();

private:
    static Store& Current();
    static Resource* Find(std::type_index type, std::string_view path);
    static bool IsKnownMissing(std::type_index type, std::string_view path);
    static Resource* Keep(std::type_index type, std::string_view path, std::unique_ptr<Resource> r);
};

}  // namespace engine
