#pragma once
// Bow aiming for the archers: pointing at the nearer image of the bird across the wrap edge and the
// smooth swings between aims. The archers call it with the transforms they work on; it keeps no
// state. Its routines are meant to be started on the caller's own component, so that stopping the
// caller's routines stops them too.
//
// Angles are z rotations in degrees as a transform reports them: [0, 360), 0 straight up,
// counterclockwise (toward the left) positive.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Transform;
}

class EnemyMovementScript_ : public engine::Component {
    ENGINE_COMPONENT(EnemyMovementScript_)
public:
    // The turning routines turn this many degrees per second for each unit of rotation speed.
    static constexpr float kDegreesPerSpeedUnit = 10.0f;
    // A smooth snap ends once the bow is this close to the wanted angle.
    static constexpr float kSnapTolerance = 5.0f;

    // A world x in whole hundredths of a unit: times 100, rounded to one decimal (ties to even),
    // then truncated toward zero. Aiming compares positions in this form so that a bird exactly on
    // a boundary is judged the same way every time.
    static int Hundredths(float x);

    void PointTowardsPlayer_(const engine::Transform& target_, engine::Transform& objectTransformToRotate_) const;
    // Euler angles that point the object's up axis at the target, or at its image across the wrap
    // edge when that one is nearer.
    engine::Vec3 CalculateRotationToTarget_(const engine::Transform& target_, const engine::Transform& objectTransformToRotate_) const;

    // Turns toward the target until within kSnapTolerance or the round stops, then calls back the
    // archer that owns the object (LookAtPlayerCallBack_).
    engine::Routine SmoothlySnapToPlayer_(float rotationSpeed_, engine::Transform& objectTransformToRotate_,
                                          const engine::Transform& target_) const;
    // Back to exactly straight up; an object already at 0 ends at once.
    engine::Routine RotateUp_(float rotationSpeed_, engine::Transform& objectTransformToRotate_) const;
    // Round through upright to exactly straight down.
    engine::Routine RotateDown_(float rotationSpeed_, engine::Transform& objectTransformToRotate_) const;
    // Vertically to the height target_ at moveSpeed_ units per second.
    engine::Routine MoveEnemy_(float moveSpeed_, engine::Transform& objectTransformToMove_, float target_) const;

private:
    static void RotateLeft_(float rotationSpeed_, engine::Transform& objectTransformToRotate_);
    static void RotateRight_(float rotationSpeed_, engine::Transform& objectTransformToRotate_);
    static float CalculateAngleToTarget_(const engine::Vec3& target_, const engine::Vec3& objectPosition);
    static void SetRotation_(float wheelRotation_, engine::Transform& objectTransformToRotate_);
};
