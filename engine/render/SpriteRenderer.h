#pragma once
// Draws one sprite at its object's transform (rotation and non-uniform or mirrored scale included),
// tinted by a colour whose alpha is its opacity, optionally flipped about its pivot. Sprites are
// drawn by sorting layer, then sorting order, then z (farther first); see RenderQueue.h.
//
// Scene-file properties: "sprite" (a sheet path: its first sprite), or "sheet" with "spriteName"
// or "spriteIndex"; "color" [r, g, b, a] (0..1); "flipX", "flipY"; "sortingLayer" (name);
// "sortingOrder".
#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

#include "engine/base/Context.h"
#include "engine/base/Math.h"
#include "engine/core/Component.h"

namespace engine {

class Sprite;
class RenderQueue;

class SpriteRenderer : public Component {
    ENGINE_COMPONENT(SpriteRenderer)
public:
    const Sprite* sprite() const { return sprite_; }
    // A sprite from a sheet decoded on demand starts its decoding here, ahead of its first frame.
    void SetSprite(const Sprite* sprite);
    const Vec4& color() const { return color_; }
    void SetColor(const Vec4& color) { color_ = color; }
    bool flipX() const { return flipX_; }
    void SetFlipX(bool flip) { flipX_ = flip; }
    bool flipY() const { return flipY_; }
    void SetFlipY(bool flip) { flipY_ = flip; }
    int sortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order) { sortingOrder_ = order; }
    const std::string& sortingLayerName() const { return sortingLayer_; }
    void SetSortingLayer(const std::string& name);
    int sortingLayerValue() const { return sortingLayerValue_; }

    // World-space corners (bottom-left, top-left, top-right, bottom-right) as drawn now; false
    // without a sprite.
    bool WorldCorners(Vec2 out[4]) const;

    void Load(const nlohmann::json& p) override;
    void Dump(nlohmann::json& out) const override;
    void OnEnable() override;
    void OnDisable() override;

    // Every shown sprite renderer of the application into the queue (its render system calls it
    // each drawn frame).
    static void SubmitAll(Context& context, RenderQueue& queue);
    // The application's shown renderers.
    static std::size_t liveCount(const Context& context);

private:
    // Closes the gaps disabled renderers left in the list, keeping the order of the rest.
    static void CloseHoles(Context::Sprites& sprites);
    const Sprite* sprite_ = nullptr;
    Vec4 color_{1, 1, 1, 1};
    bool flipX_ = false;
    bool flipY_ = false;
    int sortingOrder_ = 0;
    std::string sortingLayer_ = "Default";
    int sortingLayerValue_ = 0;
    std::size_t listIndex_ = 0;
};

}  // namespace engine
