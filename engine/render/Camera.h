#pragma once
// An orthographic camera looking down the z axis from its object's position (turned with the
// object's z rotation). It shows `orthographicSize` world units above and below its centre (5.4 by
// default, so a 16:9 screen shows 19.2 units across); the width follows the screen's aspect.
//
// Screen points are pixels with the origin at the bottom-left; their z is the distance in front of
// the camera. Viewport points run from (0, 0) at the bottom-left to (1, 1) at the top-right.
//
// The main camera is the first enabled camera whose object is tagged "MainCamera".
//
// Scene-file properties: "orthographicSize", "backgroundColor" [r, g, b, a] (0..1), "depth".
#include <nlohmann/json_fwd.hpp>

#include <vector>

#include "engine/base/Math.h"
#include "engine/core/Component.h"

namespace engine {

class Context;

class Camera : public Component {
    ENGINE_COMPONENT(Camera)
public:
    static constexpr float kDefaultOrthographicSize = 5.4f;
    static constexpr const char* kMainCameraTag = "MainCamera";

    // Of the application in use (engine/base/Context.h); nullptr outside every application.
    static Camera* main();
    // Of one application: what its systems ask.
    static Camera* MainOf(const Context& context);
    // Enabled cameras on active objects of the application in use, in the order they were enabled.
    static const std::vector<Camera*>& all();

    float orthographicSize() const { return orthographicSize_; }
    void SetOrthographicSize(float halfHeight);
    const Vec4& backgroundColor() const { return background_; }
    void SetBackgroundColor(const Vec4& c) { background_ = c; }
    int depth() const { return depth_; }
    void SetDepth(int depth) { depth_ = depth; }

    // Screen size in pixels (the current screen).
    int pixelWidth() const;
    int pixelHeight() const;
    // Width over height.
    float aspect() const;
    // Screen pixels per world unit.
    float pixelsPerUnit() const;
    // Half the visible width and height, in world units.
    Vec2 halfExtents() const;

    Vec3 WorldToScreenPoint(const Vec3& world) const;
    Vec3 ScreenToWorldPoint(const Vec3& screen) const;
    Vec3 WorldToViewportPoint(const Vec3& world) const;
    Vec3 ViewportToWorldPoint(const Vec3& viewport) const;
    Vec3 ScreenToViewportPoint(const Vec3& screen) const;
    Vec3 ViewportToScreenPoint(const Vec3& viewport) const;

    void Load(const nlohmann::json& p) override;
    void Dump(nlohmann::json& out) const override;
    void OnEnable() override;
    void OnDisable() override;

private:
    float orthographicSize_ = kDefaultOrthographicSize;
    Vec4 background_{0.19f, 0.30f, 0.47f, 1.0f};
    int depth_ = -1;
};

}  // namespace engine
