/*
 * Carries a pooled arrow from the bow to its despawn. FireArrow_ frees the body, a routine turns
 * it along its velocity on each physics step, and a hit stops it. An arrow leaving at one side
 * gets a twin from the pool, one background width away, which it moves every frame; the two are
 * linked so that a hit or a despawn of one can reach the other. Above a set height two markers
 * show where the arrow is. Arrows are hidden and reset rather than destroyed, so any state added
 * here must also be cleared in ResetArrowComponents.
 */
#include "game/enemies/Arrow_.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/base/Trig.h"
#include "engine/core/World.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/RigidBody2D.h"
#include "engine/render/SpriteRenderer.h"
#include "game/core/StoredComponents_.h"
#include "game/enemies/ObjectPooler_.h"

namespace {

using S = StoredComponents_;

engine::SceneObject* TakeFromPool(std::string_view tag, const engine::Vec3& position, const engine::Vec3& rotation) {
    return S::ObjectPooler_ ? S::ObjectPooler_->SpawnFromPool(tag, position, rotation) : nullptr;
}

engine::SceneObject* ChildNamed(engine::SceneObject& o, std::string_view name) {
    engine::Transform* t = o.transform().Find(name);
    return t ? &t->object() : nullptr;
}

// Room for every pooled arrow at once, made before the first round, so a marker that shows during
// play never touches the heap.
std::vector<Arrow_*>& MarkedArrows() {
    static std::vector<Arrow_*> arrows = [] {
        std::vector<Arrow_*> v;
        v.reserve(512);
        return v;
    }();
    return arrows;
}

// Fills the gap with the last entry, so removal shifts nothing but the list keeps no order. An
// arrow that is not listed is ignored.
void Unmark(Arrow_* arrow) {
    std::vector<Arrow_*>& marked = MarkedArrows();
    if (auto it = std::find(marked.begin(), marked.end(), arrow); it != marked.end()) {
        *it = marked.back();
        marked.pop_back();
    }
}

}  // namespace

const std::vector<Arrow_*>& Arrow_::WithMarkersShown() { return MarkedArrows(); }

// ---------------------------------------------------------------------------------------------
// Hooks

Arrow_::~Arrow_() {
    // The list holds plain pointers, so an arrow still in it would leave a dangling one behind.
    if (markersShown) Unmark(this);
}

void Arrow_::OnCreate() {
    _arrowTransform = &transform();
    _arrowSpriteRenderer = object().GetComponent<engine::SpriteRenderer>();
    if (engine::SceneObject* ground = object().world().FindWithTag(_barrierGroundString)) {
        _groundBarrierTransform = &ground->transform();
    }
}

void Arrow_::OnEnable() {
    CheckArrowComponents();
    // A copy left over from this arrow's last flight would otherwise keep hanging in the sky.
    if (_arrowCopy_) {
        if (Arrow_* copy = _arrowCopy_->GetComponent<Arrow_>()) copy->DeactivateArrow_(true);
    }
    // Clears what the last use left, including the links to a twin, so links for the new use must
    // be set after the arrow is enabled.
    ResetArrowComponents();
}

void Arrow_::OnDisable() {
    // Shown markers are not children of the arrow: a hidden arrow must not leave them on screen.
    // When the scene goes, they may already be gone before the arrow.
    if (markersShown && !isDestroyRequested()) SetMarkersActive(false);
}

void Arrow_::OnStart() { CheckArrowComponents(); }

void Arrow_::OnUpdate() {
    MoveArrowCopy();
    MoveMarkers();
    // An empty handle means that no despawn timer runs. The resets empty it, so the first active
    // update after one starts a new timer, whether or not the arrow has been fired.
    if (object().activeInHierarchy() && _deactivateArrowRoutine_.empty()) {
        _deactivateArrowRoutine_ = StartRoutine(DeactivateArrowRoutine_());
    }
    // The twin is not taken along: MoveArrowCopy has just put it at the same height, so its own
    // update meets the same limit.
    if (_arrowTransform->position().y < kLowestHeight) DeactivateArrow_(false);
}

void Arrow_::OnTriggerBegin(engine::Collider2D& other) {
    engine::SceneObject& hit = other.object();
    if (hit.CompareTag("Barrier")) {
        // One twin at a time: touching the barrier again must not take another arrow from the
        // pool.
        if (_arrowCopy_) return;
        const float x = _arrowTransform->position().x;
        bool right = false;
        // An original is leaving when its velocity points to the side it is on: at x = 3 with a
        // velocity of 4 it leaves to the right, with -4 it is coming back.
        if (!_clonedArrowOriginalArrow_) {
            const float vx = _arrowRb_ ? _arrowRb_->velocity().x : 0.0f;
            if (vx > 0 && x > 0) {
                right = true;
            } else if (!(vx < 0 && x < 0)) {
                return;  // moving back into the strip: nothing to show on the other side
            }
        } else {
            // A twin is placed by its original, so it goes by the direction handed to it.
            // Travelling right, it appears at the left, where x < 0 makes it ignore the barrier;
            // on reaching the right side it gets a twin of its own.
            if (_arrowTravellingRight && x > 0) {
                right = true;
            } else if (!(!_arrowTravellingRight && x < 0)) {
                return;
            }
        }
        SpawnArrowCopy_(right);
    } else if (hit.CompareTag(_barrierGroundString)) {
        AttachArrowToHitObject_(hit.transform());
    }
}

// Looks up only what is still unset, so it can run on each enable and again at the start. A body
// found anew is put to sleep until the arrow is used.
void Arrow_::CheckArrowComponents() {
    if (!_arrowRb_) {
        _arrowRb_ = object().GetComponent<engine::RigidBody2D>();
        if (_arrowRb_) _arrowRb_->Sleep();
    }
    if (!_arrowCollider_) _arrowCollider_ = object().GetComponent<engine::CircleCollider2D>();
    if (!_arrowMarker_) {
        _arrowMarker_ = ChildNamed(object(), "Marker");
        if (_arrowMarker_) {
            _arrowMarkerSpriteRenderer = _arrowMarker_->GetComponent<engine::SpriteRenderer>();
            _arrowMarkerTransform = &_arrowMarker_->transform();
        }
    }
    if (!_arrowMarkerClone_) {
        _arrowMarkerClone_ = ChildNamed(object(), "MarkerClone");
        if (_arrowMarkerClone_) {
            _arrowMarkerCloneSpriteRenderer = _arrowMarkerClone_->GetComponent<engine::SpriteRenderer>();
            _arrowMarkerCloneTransform = &_arrowMarkerClone_->transform();
        }
    }
    if (!_airSpawnPoint_) {
        _airSpawnPoint_ = ChildNamed(object(), "AirSpawnPoint");
        if (_airSpawnPoint_) _airSpawnPointTransform = &_airSpawnPoint_->transform();
    }
}

// ---------------------------------------------------------------------------------------------
// Flight

void Arrow_::FireArrow_() {
    // An arrow that stuck into the bird while still on the bow has no body left to fly with.
    if (!_arrowRb_) return;
    // A kinematic body does not respond to forces, so this has to come before AddForce.
    _arrowRb_->SetKinematic(false);
    // Once detached, the arrow no longer follows the bow as it turns.
    _arrowTransform->DetachFromParent();
    const engine::Vec3 up = _arrowTransform->up();
    _arrowRb_->AddForce(engine::Vec2(up.x, up.y) * _shootForce_, engine::ForceMode2D::Force);
    _arrowArcRoutine_ = StartRoutine(ArcArrowRoutine_());
    // The resets set gravity to zero, which keeps a loaded arrow from dropping; it acts from here
    // on.
    _arrowRb_->SetGravityScale(kFlightGravityScale);

    const engine::Vec3 rotation = _arrowTransform->eulerAngles();
    const engine::Vec3 puff = _airSpawnPointTransform ? _airSpawnPointTransform->position() : _arrowTransform->position();
    SpawnAirPuff(puff, rotation);
    const float x = _arrowTransform->position().x;
    // A puff near one side is repeated one background width away, so it also shows at the opposite
    // side. With a width of 20, a puff at x = -9 gets a second one at 11.
    if (x < -kPuffTwinDistance) {
        SpawnAirPuff(puff + engine::Vec3(S::BackGroundWidth_, 0, 0), rotation);
    } else if (x > kPuffTwinDistance) {
        SpawnAirPuff(puff - engine::Vec3(S::BackGroundWidth_, 0, 0), rotation);
    }
}

void Arrow_::SpawnAirPuff(const engine::Vec3& position, const engine::Vec3& rotation) {
    TakeFromPool("ArrowAirAnimation", position, rotation);
}

engine::Routine Arrow_::ArcArrowRoutine_() {
    const engine::NextPhysicsStep step;
    // The force becomes velocity only in a physics step; before that there is no direction to turn
    // to.
    co_await step;
    while (_arrowRb_) {
        const engine::Vec2 v = _arrowRb_->velocity();
        // The arrow points up at 0 degrees, so 90 is taken off: flying straight up gives 90 - 90 =
        // 0, level to the right 0 - 90 = -90.
        _arrowRb_->SetRotation(engine::trig::Atan2(v.y, v.x) * engine::kRad2Deg - 90.0f);
        co_await step;
    }
}

void Arrow_::StopArcingArrow() {
    if (_arrowArcRoutine_) StopRoutine(_arrowArcRoutine_);
}

// ---------------------------------------------------------------------------------------------
// Twin across the edge and top-edge markers

void Arrow_::SpawnArrowCopy_(bool travellingRight) {
    const engine::Vec3 p = _arrowTransform->position();
    const float x = travellingRight ? p.x - S::BackGroundWidth_ : p.x + S::BackGroundWidth_;
    engine::SceneObject* copy = TakeFromPool("Arrow", engine::Vec3(x, p.y, p.z), _arrowTransform->eulerAngles());
    // With every arrow of the pool out this one may come back to itself; it cannot be its own twin.
    if (!copy || copy == &object()) return;
    Arrow_* copyScript = copy->GetComponent<Arrow_>();
    _arrowCopy_ = copy;
    _arrowCopyRB_ = copy->GetComponent<engine::RigidBody2D>();
    _arrowCopyTransform = &copy->transform();
    if (copyScript) copyScript->SetSortingOrder(-1);
    _arrowTravellingRight = travellingRight;
    // Written after the arrow has come out of the pool, because OnEnable resets these links. The
    // twin needs the direction to judge its own barrier hits and the way back to its original to
    // pass on a hit.
    if (copyScript) {
        copyScript->_arrowTravellingRight = travellingRight;
        copyScript->_clonedArrowOriginalArrow_ = &object();
        copyScript->_clonedArrowOriginalArrowScript = this;
    }
}

void Arrow_::MoveArrowCopy() {
    if (!_arrowCopy_ || !_arrowCopyTransform) return;
    const engine::Vec3 p = _arrowTransform->position();
    _arrowCopyTransform->SetRotation(_arrowTransform->rotation());
    // Uses the stored direction, not the sign of x, so the twin stays on the same side of the
    // arrow wherever the arrow goes.
    const float x = _arrowTravellingRight ? p.x - S::BackGroundWidth_ : p.x + S::BackGroundWidth_;
    _arrowCopyTransform->SetPosition(engine::Vec3(x, p.y, p.z));
}

void Arrow_::MoveMarkers() {
    const engine::Vec3 p = _arrowTransform->position();
    if (p.y > kMarkerShowHeight) {
        if (!markersShown) SetMarkersActive(true);
        if (_arrowMarkerTransform) _arrowMarkerTransform->SetPosition(engine::Vec3(p.x, kMarkerHeight, p.z));
        if (_arrowMarkerCloneTransform) {
            // The second marker goes by the arrow's present position instead and changes sides
            // when the arrow crosses the middle.
            const float x = p.x > 0 ? p.x - S::BackGroundWidth_ : p.x + S::BackGroundWidth_;
            _arrowMarkerCloneTransform->SetPosition(engine::Vec3(x, kMarkerHeight, p.z));
        }
    } else if (markersShown) {
        SetMarkersActive(false);
    }
}

void Arrow_::SetMarkersActive(bool shown) {
    // The list is updated before the flag, because the old flag tells whether the arrow is listed;
    // repeated calls therefore neither add it twice nor remove it twice.
    if (shown && !markersShown) MarkedArrows().push_back(this);
    if (!shown && markersShown) Unmark(this);
    markersShown = shown;
    for (engine::SpriteRenderer* r : {_arrowMarkerSpriteRenderer, _arrowMarkerCloneSpriteRenderer}) {
        if (r) r->SetEnabled(shown);
    }
    for (engine::Transform* t : {_arrowMarkerTransform, _arrowMarkerCloneTransform}) {
        if (!t) continue;
        if (shown) {
            // Free of the arrow, the markers stay upright and at their fixed height while it turns
            // and climbs. Hiding them makes them its children again.
            t->DetachFromParent();
            t->SetEulerAngles(engine::Vec3(0, 0, 0));
        } else {
            t->SetParent(_arrowTransform);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Sticking, despawning and reuse

void Arrow_::AttachArrowToHitObject_(engine::Transform& parentTransform_) {
    // In the bird the arrow becomes its child and loses its body and collider; on anything else it
    // stays where it is, asleep, with the despawn timer still running.
    ResetArrowRigidbody_();
    if (parentTransform_.object().CompareTag("Player")) {
        _arrowTransform->SetParent(&parentTransform_);
        SetSortingOrder(0);
        // The despawn timer stops too: the arrow stays in the bird until the round is continued.
        StopAllRoutines();
        if (_arrowCollider_) _arrowCollider_->SetEnabled(false);
        if (_arrowRb_) {
            object().world().Destroy(_arrowRb_);
            // The null pointer makes FireArrow_ and the body reset do nothing for this arrow and
            // lets CheckArrowComponents look for a body again.
            _arrowRb_ = nullptr;
        }
        const engine::Vec3 p = _arrowTransform->position();
        _arrowTransform->SetPosition(engine::Vec3(p.x, p.y, parentTransform_.position().z + 2));
        // Only the arrow that hit may remain visible, so a twin hides its original here and an
        // original its twin below. A reset clears the object link but not the script pointer, so
        // the link has to be tested too.
        if (_clonedArrowOriginalArrow_ && _clonedArrowOriginalArrowScript) _clonedArrowOriginalArrowScript->Hide();
        if (_arrowCopy_) _arrowCopy_->SetActive(false);
        return;
    }
    // The velocity is now zero, and the arc routine would go on deriving an angle from it and turn
    // the stuck arrow.
    StopArcingArrow();
    if (_arrowRb_) _arrowRb_->Sleep();
    // The primary moves its copy every frame; it has to stop where the copy stopped.
    if (_clonedArrowOriginalArrow_ && _clonedArrowOriginalArrowScript) {
        // The call repeats from twin to original until it reaches an arrow that has none, so a
        // whole chain stops together.
        _clonedArrowOriginalArrowScript->AttachArrowToHitObject_(parentTransform_);
    }
}

void Arrow_::Hide() { object().SetActive(false); }

engine::Routine Arrow_::DeactivateArrowRoutine_() {
    co_await engine::Seconds(kSecondsBeforeBehind);
    SetSortingOrder(-1);
    co_await engine::Seconds(static_cast<float>(_despawnTimer_));
    // Has to stay the last step, since the reset it leads to stops all routines of this arrow,
    // this one included.
    DeactivateArrow_(true);
}

void Arrow_::DeactivateArrow_(bool removeCloneArrow_) {
    Hide();
    if (_arrowCopy_ && removeCloneArrow_) {
        // Passing true on makes each twin take its own twin along, down to the end of the chain.
        if (Arrow_* copy = _arrowCopy_->GetComponent<Arrow_>()) copy->DeactivateArrow_(true);
    }
    // Comes after the twin is dealt with, because it clears the link to it.
    ResetArrowComponents();
}

// A lighter reset than ResetArrowComponents: the parent, the drawing order and the link to an
// original stay as they are.
void Arrow_::ResetArrowForRespawn_() {
    StopAllRoutines();
    ResetArrowRigidbody_();
    SetMarkersActive(false);
    _deactivateArrowRoutine_ = {};
    _arrowCopy_ = nullptr;
}

void Arrow_::ResetArrowComponents() {
    ResetArrowRigidbody_();
    SetMarkersActive(false);
    _arrowTransform->DetachFromParent();
    _deactivateArrowRoutine_ = {};
    _arrowCopy_ = nullptr;
    _arrowCopyRB_ = nullptr;
    _arrowCopyTransform = nullptr;
    _clonedArrowOriginalArrow_ = nullptr;
    SetSortingOrder(0);
    StopAllRoutines();
}

void Arrow_::ResetArrowRigidbody_() {
    if (!_arrowRb_) return;
    _arrowRb_->SetVelocity(engine::Vec2(0, 0));
    _arrowRb_->SetAngularVelocity(0);
    _arrowRb_->SetGravityScale(0);
    // Kinematic and without speed or gravity, the arrow stays where it is put until FireArrow_
    // releases it.
    _arrowRb_->SetKinematic(true);
}

void Arrow_::SetSortingOrder(int order) {
    if (_arrowSpriteRenderer) _arrowSpriteRenderer->SetSortingOrder(order);
}
