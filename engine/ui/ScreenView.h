#pragma once
// What the interface needs to know about the screen and the camera it is drawn for: the screen's
// size in pixels and the orthographic camera's position and half-height in world units.
#include "engine/base/Math.h"

namespace engine {

class Context;

struct ScreenView {
    static constexpr float kDefaultHalfHeight = 5.4f;

    Vec3 cameraPosition{0, 0, -10};
    float halfHeight = kDefaultHalfHeight;
    float width = 1920;
    float height = 1080;

    float aspect() const { return height > 0 ? width / height : 1.0f; }
    float worldPerPixel() const { return height > 0 ? 2.0f * halfHeight / height : 0.0f; }
    // A screen pixel (origin bottom-left) on the plane at world depth z.
    Vec3 ScreenToWorld(Vec2 pixel, float z) const;
    Vec2 WorldToScreen(const Vec3& world) const;

    // The view of the application's event system, or one made from its screen with the camera at
    // its default place.
    static ScreenView Of(const Context& context);
};

}  // namespace engine
