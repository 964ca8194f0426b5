/*
 * Fits the main camera and two backdrops to the screen's aspect ratio. Step records the scene's
 * own values once through Gather, then reframes only when the aspect changes, working from those
 * values each time so that repeated turns do not add up.
 */
#include "game/ui/SkyFraming.h"

#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "game/core/StoredComponents_.h"

using S = StoredComponents_;

namespace {
constexpr const char* kBackdrops[] = {"Darkness", "Flash"};
}  // namespace

void SkyFraming::Gather(engine::Camera& camera) {
    gathered_ = true;
    halfHeight_ = camera.orthographicSize();
    centreY_ = camera.transform().position().y;
    background_ = camera.backgroundColor();
    for (int i = 0; i < 2 && S::BackGround_; ++i) {
        engine::Transform* t = S::BackGround_->transform().Find(kBackdrops[i]);
        if (t) backdrops_[i] = {t, t->localPosition(), t->localScale()};
    }
}

void SkyFraming::Step() {
    engine::Camera* camera = engine::Camera::main();
    if (!camera) return;
    if (!gathered_) Gather(*camera);
    const float aspect = camera->aspect();
    // framedAspect_ starts as NAN, which equals nothing, so the first valid aspect always gets
    // through.
    if (!(aspect > 0) || aspect == framedAspect_) return;
    framedAspect_ = aspect;
    const bool upright = aspect < 1;
    // With halfHeight_ 5.4 and aspect 0.5, half is 10.8 and the view is 10.8 units wide; rise is
    // then 5.4 and the backdrops become twice as tall.
    const float half = upright ? halfHeight_ / aspect : halfHeight_;
    camera->SetOrthographicSize(half);
    camera->SetBackgroundColor(upright ? kOpenSky : background_);
    // The bottom edge stays where the scene put it.
    const float rise = half - halfHeight_;
    engine::Vec3 at = camera->transform().position();
    at.y = centreY_ + rise;
    camera->transform().SetPosition(at);
    for (const Backdrop& b : backdrops_) {
        if (!b.transform) continue;
        // It covers the landscape view; it grows with the view and follows its centre.
        engine::Vec3 scale = b.scale;
        scale.y *= half / halfHeight_;
        engine::Vec3 position = b.position;
        position.y += rise;
        b.transform->SetLocalScale(scale);
        b.transform->SetLocalPosition(position);
    }
}
