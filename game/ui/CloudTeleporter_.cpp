/*
 * Reacts when the child's trigger touches an object tagged Barrier, and wraps the cloud only if
 * its side of x = 0 and its direction show it is leaving. The cloud is reached through the
 * parent's Clouds2_, looked up once on creation; if the parent has none by then, contacts are
 * ignored.
 */
#include "game/ui/CloudTeleporter_.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider2D.h"
#include "game/core/StoredComponents_.h"
#include "game/enemies/ObjectPooler_.h"
#include "game/ui/Clouds2_.h"

void CloudTeleporter_::OnCreate() {
    _transform = &transform();
    if (engine::Transform* parent = _transform->parent()) _clouds2Script_ = parent->object().GetComponent<Clouds2_>();
}

void CloudTeleporter_::DisableCollider_() {
    if (auto* c = object().GetComponent<engine::CircleCollider2D>()) c->SetEnabled(false);
}

void CloudTeleporter_::EnableCollider_() {
    if (auto* c = object().GetComponent<engine::CircleCollider2D>()) c->SetEnabled(true);
}

engine::SceneObject* CloudTeleporter_::CreateClone_() {
    ::ObjectPooler_* pooler = StoredComponents_::ObjectPooler_;
    if (!pooler || !_clouds2Script_) return nullptr;
    return pooler->SpawnFromPool(_clouds2Script_->object().name(), _transform->position(), _transform->eulerAngles());
}

void CloudTeleporter_::TeleportCloud_(bool direction_) {
    // The pointers are not checked here; OnTriggerBegin has done so before Wrap is called.
    engine::Transform& cloud = *_clouds2Script_->_cloudTransform;
    const engine::Vec3 at = _transform->position();
    // With a width of 20, a cloud leaving left at x = -12 lands at 8, and one leaving right at 12
    // lands at -8.
    const float width = direction_ ? -StoredComponents_::BackGroundWidth_ : StoredComponents_::BackGroundWidth_;
    cloud.SetPosition({cloud.position().x + width, at.y, at.z});
}

void CloudTeleporter_::SetCloneCloudMovementSpeed_(engine::SceneObject* clone_) {
    if (!clone_) return;
    if (auto* clouds = clone_->GetComponent<Clouds2_>()) clouds->SetMovementSpeed_(_clouds2Script_->GetMovementSpeed_());
}

void CloudTeleporter_::OnTriggerBegin(engine::Collider2D& other) {
    if (!_clouds2Script_ || !_clouds2Script_->_cloudTransform) return;
    if (!other.object().CompareTag("Barrier")) return;
    const float x = _clouds2Script_->_cloudTransform->position().x;
    const bool right = _clouds2Script_->GetDirection_();
    // A cloud touching a strip on its way back toward the centre stays where it is.
    if (x < 0 && !right) {
        Wrap(false);
    } else if (x > 0 && right) {
        Wrap(true);
    }
}

void CloudTeleporter_::Wrap(bool direction) {
    // The trigger stays off while the clone is spawned and the cloud jumps.
    DisableCollider_();
    // Must come before the teleport: the clone takes the child's position, and the child moves
    // along with its parent.
    engine::SceneObject* clone = CreateClone_();
    TeleportCloud_(direction);
    EnableCollider_();
    // Gives the clone the cloud's own speed, so that it slides out at the pace the cloud had. A
    // null clone is skipped.
    SetCloneCloudMovementSpeed_(clone);
    // A copy starts out drifting left; only clones of right-drifting clouds are turned.
    if (direction && clone) {
        if (auto* clouds = clone->GetComponent<Clouds2_>()) clouds->SetDirection_(true);
    }
}
