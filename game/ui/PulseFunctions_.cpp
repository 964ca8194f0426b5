#include "game/ui/PulseFunctions_.h"

#include "engine/core/SceneObject.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/routine/Time.h"
#include "game/data/ComfortSettings.h"

engine::RoutineHandle PulseFunctions_::PulseScale_(engine::Transform* objectTransform_, float maxPulseScale_,
                                                   float pulseSpeed_) {
    return StartRoutine(PulseScaleRoutine_(objectTransform_, maxPulseScale_, pulseSpeed_));
}

engine::RoutineHandle PulseFunctions_::PulseColour_(engine::SpriteRenderer* spriteRenderer_) {
    return StartRoutine(PulseColourRoutine_(spriteRenderer_));
}

engine::Routine PulseFunctions_::PulseScaleRoutine_(engine::Transform* objectTransform_, float maxPulseScale_,
                                                    float pulseSpeed_) {
    if (!objectTransform_) co_return;
    const float startScale = objectTransform_->localScale().x;
    bool growing = false;
    for (;;) {
        // With reduced motion the object keeps the size it had, and the pulse picks up from there
        // when motion is allowed again.
        const float d = ComfortSettings::Get().reduceMotion ? 0.0f : pulseSpeed_ * engine::Time::deltaTime();
        engine::Vec3 s = objectTransform_->localScale();
        if (growing) {
            s += engine::Vec3(d, d, 0);
            objectTransform_->SetLocalScale(s);
            if (s.x >= maxPulseScale_) growing = false;
        } else {
            s -= engine::Vec3(d, d, 0);
            objectTransform_->SetLocalScale(s);
            if (startScale >= s.x) growing = true;
        }
        co_await engine::EndOfFrame();
    }
}

engine::Routine PulseFunctions_::PulseColourRoutine_(engine::SpriteRenderer* spriteRenderer_) {
    if (!spriteRenderer_) co_return;
    // The colour is read once and written back whole each frame, so a tint set elsewhere during
    // the pulse is overwritten.
    engine::Vec4 colour = spriteRenderer_->color();
    bool fadingIn = false;
    // The pulse runs on this component, so it cannot outlive the sprite's object unless that object
    // is destroyed on its own: the end-of-frame check then ends it quietly.
    engine::SceneObject* owner = &spriteRenderer_->object();
    for (;;) {
        if (owner->isDestroyRequested() || spriteRenderer_->isDestroyRequested()) co_return;
        const float d = engine::Time::deltaTime();
        if (fadingIn) {
            colour.a += d;
            spriteRenderer_->SetColor(colour);
            if (colour.a >= 1) fadingIn = false;
        } else {
            colour.a -= d;
            spriteRenderer_->SetColor(colour);
            // Alpha changes by one per second, so each fade between 1 and 0.4 lasts about 0.6
            // seconds.
            if (colour.a <= 0.4f) fadingIn = true;
        }
        co_await engine::EndOfFrame();
    }
}
