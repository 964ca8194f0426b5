/*
 * Gives a cloud a random speed between 0.5 and 1, drifts it sideways on each update and makes sure
 * its first child, if any, carries a CloudTeleporter_.
 */
#include "game/ui/Clouds2_.h"

#include "engine/app/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/routine/Time.h"
#include "game/ui/CloudTeleporter_.h"

void Clouds2_::OnCreate() {
    _cloudTransform = &transform();
    _movementSpeed_ = engine::Random::Range(0.5f, 1.0f);
    if (_cloudTransform->childCount() > 0) {
        _cloudTeleporter_ = &_cloudTransform->GetChild(0)->object();
        if (!_cloudTeleporter_->GetComponent<CloudTeleporter_>()) _cloudTeleporter_->AddComponent<CloudTeleporter_>();
    }
}

void Clouds2_::OnUpdate() { MoveCloud_(); }

void Clouds2_::MoveCloud_() {
    // At speed 0.8, a frame of 0.02 seconds moves the cloud 0.016.
    const float step = _movementSpeed_ * engine::Time::deltaTime();
    _cloudTransform->Translate({_moveRight_ ? step : -step, 0, 0});
}
