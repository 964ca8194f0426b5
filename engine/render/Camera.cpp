/*
 * Keeps each application's list of enabled cameras and converts points between world, viewport and
 * screen space. OnEnable and OnDisable maintain the list in the context of the object's world,
 * while the static lookups read it from a context. Conversions between world and screen go through
 * viewport space, using the transform, the half height and the current front-end size on every
 * call, so a resize or a moved camera needs no update here. The z value passes through the
 * viewport and screen steps unchanged.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/base/Context.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/FrontEnd.h"

namespace engine {
Camera* Camera::MainOf(const Context& context) {
    for (Camera* c : context.cameras) {
        // List order decides between several tagged cameras; depth plays no part. A camera
        // disabled and enabled again goes to the back, so another tagged one may take over.
        if (c->object().CompareTag(kMainCameraTag)) return c;
    }
    return nullptr;
}

Camera* Camera::main() {
    const Context* c = Context::Current();
    return c ? MainOf(*c) : nullptr;
}

const std::vector<Camera*>& Camera::all() {
    // Static, so the returned reference stays valid when no application is current.
    static const std::vector<Camera*> none;
    const Context* c = Context::Current();
    return c ? c->cameras : none;
}

void Camera::OnEnable() {
    std::vector<Camera*>& cameras = object().world().context().cameras;
    if (std::find(cameras.begin(), cameras.end(), this) == cameras.end()) cameras.push_back(this);
}

void Camera::OnDisable() { std::erase(object().world().context().cameras, this); }

void Camera::SetOrthographicSize(float halfHeight) {
    // Zero, negative and NaN sizes are ignored and the old size stays, since the size is a divisor
    // in pixelsPerUnit and WorldToViewportPoint.
    if (halfHeight > 0) orthographicSize_ = halfHeight;
}

// At least 1, so a zero-sized screen cannot make aspect or ScreenToViewportPoint divide by zero.
int Camera::pixelWidth() const { return std::max(1, object().world().context().runtime->frontEnd().width()); }
int Camera::pixelHeight() const { return std::max(1, object().world().context().runtime->frontEnd().height()); }
float Camera::aspect() const { return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight()); }
float Camera::pixelsPerUnit() const { return static_cast<float>(pixelHeight()) / (2 * orthographicSize_); }
Vec2 Camera::halfExtents() const { return {orthographicSize_ * aspect(), orthographicSize_}; }

Vec3 Camera::WorldToViewportPoint(const Vec3& world) const {
    const Transform& t = transform();
    const Vec3 local = glm::inverse(t.rotation()) * (world - t.position());
    const Vec2 h = halfExtents();
    return {0.5f + local.x / (2 * h.x), 0.5f + local.y / (2 * h.y), local.z};
}

Vec3 Camera::ViewportToWorldPoint(const Vec3& v) const {
    const Transform& t = transform();
    const Vec2 h = halfExtents();
    // With half height 5.4 on a 1920x1080 screen, h.x is 9.6, so viewport x 0.75 lands 4.8 units
    // right of the centre.
    const Vec3 local{(v.x - 0.5f) * 2 * h.x, (v.y - 0.5f) * 2 * h.y, v.z};
    return t.position() + t.rotation() * local;
}

Vec3 Camera::ViewportToScreenPoint(const Vec3& v) const {
    return {v.x * static_cast<float>(pixelWidth()), v.y * static_cast<float>(pixelHeight()), v.z};
}

Vec3 Camera::ScreenToViewportPoint(const Vec3& s) const {
    return {s.x / static_cast<float>(pixelWidth()), s.y / static_cast<float>(pixelHeight()), s.z};
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }
Vec3 Camera::ScreenToWorldPoint(const Vec3& screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

void Camera::Load(const nlohmann::json& p) {
    Component::Load(p);
    if (auto it = p.find("orthographicSize"); it != p.end() && it->is_number()) SetOrthographicSize(it->get<float>());
    if (auto it = p.find("depth"); it != p.end() && it->is_number_integer()) depth_ = it->get<int>();
    if (auto it = p.find("backgroundColor"); it != p.end() && it->is_array() && (it->size() == 3 || it->size() == 4)) {
        // Alpha stays 1 when only three numbers are given; an entry that is not a number keeps its
        // default here.
        Vec4 c{0, 0, 0, 1};
        for (std::size_t i = 0; i < it->size(); ++i) {
            if ((*it)[i].is_number()) c[static_cast<int>(i)] = (*it)[i].get<float>();
        }
        background_ = c;
    }
}

void Camera::Dump(nlohmann::json& out) const {
    out["orthographicSize"] = orthographicSize_;
    out["main"] = main() == this;
}

}  // namespace engine
