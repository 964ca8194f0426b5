/*
 * Maps component kind names to plain functions that read or write a colour, show a sprite or set a
 * named float. Kinds are registered first; a lookup then walks an object's components in order,
 * matches each kind name against a table, and hands back the component together with its functions
 * for the caller to call. The tables are shared by the whole process and have no lock, so
 * registration must not run alongside a lookup on another thread.
 */
#include "engine/anim/AnimatedProperties.h"

#include <string>
#include <vector>

#include "engine/core/SceneObject.h"

namespace engine {
namespace {

// Names are stored as owned strings because the registering call passes only a view, whose text
// may not outlive it.
struct ColorEntry {
    std::string kind;
    AnimatedProperties::GetColor get;
    AnimatedProperties::SetColor set;
};
struct SpriteEntry {
    std::string kind;
    AnimatedProperties::SetSprite set;
};
struct FloatEntry {
    std::string kind;
    std::string property;
    AnimatedProperties::SetFloat set;
};

struct Tables {
    std::vector<ColorEntry> colors;
    std::vector<SpriteEntry> sprites;
    std::vector<FloatEntry> floats;
};

// Built on first use, so a registration made during static initialisation finds the tables ready
// whatever the order of the source files.
Tables& T() {
    static Tables t;
    return t;
}

}  // namespace

// Registering a kind again replaces its functions in place, so there is at most one entry per kind
// and the last registration wins.
void AnimatedProperties::RegisterColor(std::string_view kind, GetColor get, SetColor set) {
    for (ColorEntry& e : T().colors) {
        if (e.kind == kind) {
            e.get = get;
            e.set = set;
            return;
        }
    }
    T().colors.push_back({std::string(kind), get, set});
}

void AnimatedProperties::RegisterSprite(std::string_view kind, SetSprite set) {
    for (SpriteEntry& e : T().sprites) {
        if (e.kind == kind) {
            e.set = set;
            return;
        }
    }
    T().sprites.push_back({std::string(kind), set});
}

// The key is the pair of kind and property, so one kind can offer several floats and two kinds can
// share a property name.
void AnimatedProperties::RegisterFloat(std::string_view kind, std::string_view property, SetFloat set) {
    for (FloatEntry& e : T().floats) {
        if (e.kind == kind && e.property == property) {
            e.set = set;
            return;
        }
    }
    T().floats.push_back({std::string(kind), std::string(property), set});
}

// The order of the object's components decides, not the order of registration. get and set are
// written only on a match, so check the result for nullptr before calling them.
Component* AnimatedProperties::FindColorTarget(const SceneObject& o, std::string_view kind, GetColor& get, SetColor& set) {
    for (const auto& c : o.components()) {
        // A component waiting to be destroyed is passed over, so a live one after it can still be
        // found.
        if (c->isDestroyRequested()) continue;
        const std::string_view k = c->KindName();
        if (!kind.empty() && k != kind) continue;
        for (const ColorEntry& e : T().colors) {
            if (e.kind == k) {
                get = e.get;
                set = e.set;
                return c.get();
            }
        }
    }
    return nullptr;
}

Component* AnimatedProperties::FindSpriteTarget(const SceneObject& o, std::string_view kind, SetSprite& set) {
    for (const auto& c : o.components()) {
        if (c->isDestroyRequested()) continue;
        const std::string_view k = c->KindName();
        if (!kind.empty() && k != kind) continue;
        for (const SpriteEntry& e : T().sprites) {
            if (e.kind == k) {
                set = e.set;
                return c.get();
            }
        }
    }
    return nullptr;
}

// With an empty kind, a component that lacks the property does not end the search; the next ones
// are still tried.
Component* AnimatedProperties::FindFloatTarget(const SceneObject& o, std::string_view kind, std::string_view property,
                                               SetFloat& set) {
    for (const auto& c : o.components()) {
        if (c->isDestroyRequested()) continue;
        const std::string_view k = c->KindName();
        if (!kind.empty() && k != kind) continue;
        for (const FloatEntry& e : T().floats) {
            if (e.kind == k && e.property == property) {
                set = e.set;
                return c.get();
            }
        }
    }
    return nullptr;
}

}  // namespace engine
