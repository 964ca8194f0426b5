#pragma once
// How the focus ring looks in a scene: a bordered sprite drawn in nine slices around the focused
// selectable, so the ring matches the scene's own art. Without one the ring is a plain frame.
//
// Scene-file properties: "sprite" (a sprite reference), "gap" (canvas units between the
// selectable's rectangle and the inner edge of the ring; 4 by default), "inset" (how far inside
// the sprite's edge the ring's inner edge lies, in its pixels; 0 by default).
#include <nlohmann/json_fwd.hpp>

#include "engine/core/Component.h"

namespace engine {

class Sprite;

class FocusRingStyle : public Component {
    ENGINE_COMPONENT(FocusRingStyle)
public:
    const Sprite* sprite() const { return sprite_; }
    void SetSprite(const Sprite* s);
    float gap() const { return gap_; }
    float inset() const { return inset_; }

    void Load(const nlohmann::json& properties) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    const Sprite* sprite_ = nullptr;
    float gap_ = 4;
    float inset_ = 0;
};

}  // namespace engine
