/*
 * Drifts a cloud sideways at a speed picked at random on creation and gives its first child a
 * CloudTeleporter_.
 */
#include "game/ui/Clouds2_.h"

#include "engine/base/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/routine/Time.h"
#include "game/data/ComfortSettings.h"
#include "game/ui/CloudTeleporter_.h"

void Clouds2_::OnCreate() {
    _cloudTransform = &transform();
    _movementSpeed_ = engine::Random::Range(0.5f, 1.0f);
    if (_cloudTransform->childCount() > 0) {
        _cloudTeleporter_ = &_cloudTransform->GetChild(0)->object();
        // A child that already carries a teleporter keeps it, as a second one would react to the
        // same trigger.
        if (!_cloudTeleporter_->GetComponent<CloudTeleporter_>()) _cloudTeleporter_->AddComponent<CloudTeleporter_>();
    }
}

void Clouds2_::OnUpdate() { MoveCloud_(); }

void Clouds2_::MoveCloud_() {
    // The drift only decorates the sky; with reduced motion the clouds stand still.
    if (ComfortSettings::Get().reduceMotion) return;
    // Speed 0.8 and a 0.02 s frame give 0.016 units.
    const float step = _movementSpeed_ * engine::Time::deltaTime();
    _cloudTransform->Translate({_moveRight_ ? step : -step, 0, 0});
}
