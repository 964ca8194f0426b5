#pragma once
// An arrow: loaded on a bow, fired, arcing under reduced gravity, twinned across the wrap edge and
// stuck into whatever it hits. Every pooled arrow carries one.
//
// A primary arrow flies on beyond the edge of the strip; its copy, 19.2 units away, is the one the
// player sees coming in at the other side. The copy is a full arrow (it can hit the bird or the
// ground) that is only moved by its primary.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/base/Math.h"

namespace engine {
class SceneObject;
class Transform;
class RigidBody2D;
class CircleCollider2D;
class SpriteRenderer;
}  // namespace engine

class Arrow_ : public engine::Component {
    ENGINE_COMPONENT(Arrow_)
public:
    // How high an arrow may be before its markers show at the top edge, and where they show.
    static constexpr float kMarkerShowHeight = 5.0f;
    static constexpr float kMarkerHeight = 4.8f;
    // Below this an arrow has left the world.
    static constexpr float kLowestHeight = -7.0f;
    static constexpr float kFlightGravityScale = 0.4f;
    static constexpr float kSecondsBeforeBehind = 1.5f;
    // Past this distance from the centre a shot's puff of air also shows at the other edge.
    static constexpr float kPuffTwinDistance = 8.0f;

    // Fires a loaded arrow along the direction it points with `_shootForce_`.
    void FireArrow_();
    // Makes the arrow stop and stick to what it hit (the bird, the ground).
    void AttachArrowToHitObject_(engine::Transform& parentTransform_);
    // Hides the arrow and readies it for reuse; with removeCloneArrow_ its copy across the edge goes too.
    void DeactivateArrow_(bool removeCloneArrow_);
    void SetShootforce_(float shootForce) { _shootForce_ = shootForce; }
    // The arrows whose top-edge markers are up, so the interface along the top can make room for them.
    static const std::vector<Arrow_*>& WithMarkersShown();
    void StopArcingArrow();
    void ResetArrowForRespawn_();

    engine::RigidBody2D* _arrowRb_ = nullptr;
    engine::CircleCollider2D* _arrowCollider_ = nullptr;
    engine::RoutineHandle _arrowArcRoutine_;
    engine::RoutineHandle _deactivateArrowRoutine_;
    float _shootForce_ = 0;
    int _despawnTimer_ = 10;

    engine::SceneObject* _arrowMarker_ = nullptr;
    engine::SpriteRenderer* _arrowMarkerSpriteRenderer = nullptr;
    engine::Transform* _arrowMarkerTransform = nullptr;
    engine::SceneObject* _arrowMarkerClone_ = nullptr;
    engine::SpriteRenderer* _arrowMarkerCloneSpriteRenderer = nullptr;
    engine::Transform* _arrowMarkerCloneTransform = nullptr;
    engine::SceneObject* _airSpawnPoint_ = nullptr;
    engine::Transform* _airSpawnPointTransform = nullptr;

    engine::SceneObject* _arrowCopy_ = nullptr;
    engine::RigidBody2D* _arrowCopyRB_ = nullptr;
    engine::Transform* _arrowCopyTransform = nullptr;
    engine::SceneObject* _clonedArrowOriginalArrow_ = nullptr;
    Arrow_* _clonedArrowOriginalArrowScript = nullptr;
    bool _arrowTravellingRight = false;

    engine::Transform* _arrowTransform = nullptr;
    engine::SpriteRenderer* _arrowSpriteRenderer = nullptr;
    engine::Transform* _groundBarrierTransform = nullptr;
    std::string _barrierGroundString = "BarrierGround";

    ~Arrow_() override;
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnTriggerBegin(engine::Collider2D& other) override;

private:
    void CheckArrowComponents();
    void ResetArrowComponents();
    void ResetArrowRigidbody_();
    void SetMarkersActive(bool shown);
    void MoveArrowCopy();
    void MoveMarkers();
    void SpawnArrowCopy_(bool travellingRight);
    void SpawnAirPuff(const engine::Vec3& position, const engine::Vec3& rotation);
    void Hide();
    void SetSortingOrder(int order);
    engine::Routine ArcArrowRoutine_();
    engine::Routine DeactivateArrowRoutine_();

    bool markersShown = false;
};
