#pragma once
// How clips reach the properties of components they do not know: each drawable kind registers how
// to read and write its colour and how to show a sprite, and any kind may register named float
// properties ("fillAmount"). Transform placement, the active flag and the enabled flag of any
// component need no registration.
#include <string_view>

#include "engine/base/Math.h"

namespace engine {

class Component;
class SceneObject;
class Sprite;

class AnimatedProperties {
public:
    using GetColor = glm::vec4 (*)(const Component&);
    using SetColor = void (*)(Component&, const glm::vec4&);
    using SetSprite = void (*)(Component&, const Sprite*);
    using SetFloat = void (*)(Component&, float);

    static void RegisterColor(std::string_view kind, GetColor get, SetColor set);
    static void RegisterSprite(std::string_view kind, SetSprite set);
    static void RegisterFloat(std::string_view kind, std::string_view property, SetFloat set);

    // The first component of the object (of `kind`, or of any kind when empty) that has a colour,
    // a sprite or the named float; nullptr when none.
    static Component* FindColorTarget(const SceneObject& o, std::string_view kind, GetColor& get, SetColor& set);
    static Component* FindSpriteTarget(const SceneObject& o, std::string_view kind, SetSprite& set);
    static Component* FindFloatTarget(const SceneObject& o, std::string_view kind, std::string_view property, SetFloat& set);
};

}  // namespace engine
