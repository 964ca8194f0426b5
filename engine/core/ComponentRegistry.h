#pragma once
// Component kinds by name, so scene and template files can place components.
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

class ComponentRegistry {
public:
    using Factory = std::unique_ptr<Component> (*)();

    static void Register(std::string_view kind, Factory factory);
    template <class T>
    static void Register() {
        Register(T::kKindName, [] { return std::unique_ptr<Component>(new T()); });
    }
    // Empty when the kind is unknown.
    static std::unique_ptr<Component> Create(std::string_view kind);
    static bool Has(std::string_view kind);
    static std::vector<std::string_view> Kinds();
};

}  // namespace engine
