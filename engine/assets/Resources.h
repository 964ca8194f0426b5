#pragma once
// The resource store: load by path ("Prefabs/Arrow", "Audio/FlapSound"), once, kept for the run.
// A missing resource loads as empty (nullptr) with one warning line, never a crash.
//
// A resource kind T provides
//     static std::unique_ptr<T> LoadResource(const std::filesystem::path& assetRoot, std::string_view path);
// returning nullptr when the files are missing or unreadable.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

namespace engine {

class Resource {
public:
    virtual ~Resource() = default;
    const std::string& path() const { return path_; }

private:
    friend class Resources;
    std::string path_;
};

class Resources {
public:
    static void SetRoot(std::filesystem::path root);
    static const std::filesystem::path& root();

    template <class T>
    static T* Load(std::string_view path) {
        if (Resource* cached = Find(typeid(T), path)) return static_cast<T*>(cached);
        if (IsKnownMissing(typeid(T), path)) return nullptr;
        std::unique_ptr<T> loaded = T::LoadResource(root(), path);
        return static_cast<T*>(Store(typeid(T), path, std::move(loaded)));
    }

    // Forgets everything loaded (tests; a new asset root).
    static void Clear();
    static std::size_t loadedCount();

private:
    static Resource* Find(std::type_index type, std::string_view path);
    static bool IsKnownMissing(std::type_index type, std::string_view path);
    static Resource* Store(std::type_index type, std::string_view path, std::unique_ptr<Resource> r);
};

}  // namespace engine
