/*
 * Works out the angle that points a bow at a target on a strip whose two edges join, and turns
 * transforms to an angle at once or over several frames. CalculateRotationToTarget_ picks the
 * shorter way round, and both direct aiming and the smooth snap rely on it. The routines turn by
 * small steps, read the angle back after each and, apart from the snap, finish by setting the
 * exact end value. They hold references to the transforms they are given, so these must outlive
 * the routine.
 */
#include "game/enemies/EnemyMovementScript_.h"

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/base/Trig.h"
#include "engine/routine/Time.h"
#include "game/core/GameController_.h"
#include "game/core/StoredComponents_.h"
#include "game/enemies/EnemyController2_.h"

namespace {

constexpr float kRadiansToDegrees = 57.29578f;
// In hundredths: half the strip, and the central band in which a bow always aims directly.
constexpr int kHalfStripHundredths = 960;
constexpr float kCentralBand = 1.0f;

float ZAngle(const engine::Transform& t) { return t.eulerAngles().z; }

}  // namespace

// Rounds to a tenth of a hundredth, then cuts toward zero. A product of 434.98 becomes 435.0 and
// gives 435, while 434.9 gives 434. Positions such as 0.009 and -0.009 both give 0, which the
// archer treats as centred.
int EnemyMovementScript_::Hundredths(float x) {
    // The product is taken in single precision first, as the positions themselves are.
    const double scaled = static_cast<double>(x * 100.0f);
    const double oneDecimal = std::nearbyint(scaled * 10.0) / 10.0;
    return static_cast<int>(oneDecimal);
}

// Taking off 90 makes straight up 0, left 90 and right -90. A target one unit up and one to the
// right gives 45 - 90 = -45. Below the object the result runs on past -90 or falls just under 90.
float EnemyMovementScript_::CalculateAngleToTarget_(const engine::Vec3& target_, const engine::Vec3& objectPosition) {
    return engine::trig::Atan2(target_.y - objectPosition.y, target_.x - objectPosition.x) * kRadiansToDegrees - 90.0f;
}

engine::Vec3 EnemyMovementScript_::CalculateRotationToTarget_(const engine::Transform& target_,
                                                              const engine::Transform& objectTransformToRotate_) const {
    const engine::Vec3 objectPosition = objectTransformToRotate_.position();
    const engine::Vec3 targetPosition = target_.position();
    engine::Vec3 aim = targetPosition;
    // Outside the central band, a target more than half a strip away is aimed at through the
    // nearer edge. With the bow at -5 and the bird at 6, -500 + 960 = 460 is below 600, so the aim
    // moves to 6 - 19.2 = -13.2, which is 8.2 units to the left instead of 11 to the right.
    if (objectPosition.x <= -kCentralBand || objectPosition.x >= kCentralBand) {
        const int o = Hundredths(objectPosition.x);
        const int p = Hundredths(targetPosition.x);
        constexpr float width = StoredComponents_::BackGroundWidth_;
        if (o + kHalfStripHundredths < p) {
            aim.x = std::fabs(targetPosition.x) - width;
        } else if (o - kHalfStripHundredths >= p) {
            aim.x = width - std::fabs(targetPosition.x);
        }
    }
    // Only the z angle is replaced; the x and y angles are handed back as they are.
    const engine::Vec3 current = objectTransformToRotate_.eulerAngles();
    return {current.x, current.y, CalculateAngleToTarget_(aim, objectPosition)};
}

void EnemyMovementScript_::PointTowardsPlayer_(const engine::Transform& target_, engine::Transform& objectTransformToRotate_) const {
    objectTransformToRotate_.SetEulerAngles(CalculateRotationToTarget_(target_, objectTransformToRotate_));
}

// Positive z turns left. The step grows with the frame time and is not clamped, so callers must
// allow for overshoot.
void EnemyMovementScript_::RotateLeft_(float rotationSpeed_, engine::Transform& objectTransformToRotate_) {
    objectTransformToRotate_.RotateZ(kDegreesPerSpeedUnit * rotationSpeed_ * engine::Time::deltaTime());
}

void EnemyMovementScript_::RotateRight_(float rotationSpeed_, engine::Transform& objectTransformToRotate_) {
    objectTransformToRotate_.RotateZ(-kDegreesPerSpeedUnit * rotationSpeed_ * engine::Time::deltaTime());
}

void EnemyMovementScript_::SetRotation_(float wheelRotation_, engine::Transform& objectTransformToRotate_) {
    objectTransformToRotate_.SetEulerAngles({0, 0, wheelRotation_});
}

engine::Routine EnemyMovementScript_::SmoothlySnapToPlayer_(float rotationSpeed_, engine::Transform& objectTransformToRotate_,
                                                            const engine::Transform& target_) const {
    float wanted = CalculateRotationToTarget_(target_, objectTransformToRotate_).z;
    for (;;) {
        // An angle of 350 and a wanted -10 are the same direction: 350 - 360 + 10 = 0 ends the
        // loop. A stopped round ends it too, wherever the bow points.
        const float a = ZAngle(objectTransformToRotate_);
        // a is in [0, 360) while the wanted angle is in (-270, 90]: either form of a may be the near one.
        if (std::fabs(a - 360.0f - wanted) <= kSnapTolerance || std::fabs(a - wanted) <= kSnapTolerance || !RoundRunning()) break;
        bool turnRight;
        // Bows in the upper half turn by way of the top. At 300, which is -60, a wanted -100 turns
        // right and a wanted 30 turns left; at 30, a wanted -40 turns right.
        if (a != 0.0f) {
            turnRight = (a > 270.0f && wanted < a - 360.0f) || (a < 90.0f && wanted < a);
        } else {
            turnRight = wanted < 0.0f;
        }
        if (turnRight) {
            RotateRight_(rotationSpeed_, objectTransformToRotate_);
        } else {
            RotateLeft_(rotationSpeed_, objectTransformToRotate_);
        }
        // The bird moves during the turn, so the aim is worked out again after each step.
        wanted = CalculateRotationToTarget_(target_, objectTransformToRotate_).z;
        co_await engine::EndOfFrame();
    }
    // Reached when the bow is on target and when the round stops, but not when the routine is
    // stopped from outside; whoever does that must clear the archer's handle.
    if (EnemyController2_* archer = objectTransformToRotate_.object().GetComponentInParent<EnemyController2_>(true)) {
        archer->LookAtPlayerCallBack_();
    }
}

// Turns by the shorter way and stops once a step passes the top. From 3, a step of 5 to the right
// reads 358, which ends the loop, and the last line takes away the overshoot.
engine::Routine EnemyMovementScript_::RotateUp_(float rotationSpeed_, engine::Transform& objectTransformToRotate_) const {
    const float start = ZAngle(objectTransformToRotate_);
    if (start > 0.0f && start <= 180.0f) {
        for (float a = start; a > 0.0f && a <= 180.0f; a = ZAngle(objectTransformToRotate_)) {
            RotateRight_(rotationSpeed_, objectTransformToRotate_);
            co_await engine::EndOfFrame();
        }
    } else if (start > 180.0f) {
        while (ZAngle(objectTransformToRotate_) > 180.0f) {
            RotateLeft_(rotationSpeed_, objectTransformToRotate_);
            co_await engine::EndOfFrame();
        }
    }
    objectTransformToRotate_.SetEulerAngles({0, 0, 0});
}

// Both loops turn right, so a bow leaning left goes over the top and down the other side: from 30
// through 0 to 359 and on to 180.
engine::Routine EnemyMovementScript_::RotateDown_(float rotationSpeed_, engine::Transform& objectTransformToRotate_) const {
    for (float a = ZAngle(objectTransformToRotate_); a > 0.0f && a < 180.0f; a = ZAngle(objectTransformToRotate_)) {
        RotateRight_(rotationSpeed_, objectTransformToRotate_);
        co_await engine::EndOfFrame();
    }
    while (ZAngle(objectTransformToRotate_) > 180.0f) {
        RotateRight_(rotationSpeed_, objectTransformToRotate_);
        co_await engine::EndOfFrame();
    }
    objectTransformToRotate_.SetEulerAngles({0, 0, 180});
}

// Moves in height only, but writes x and z from the start position each frame, so sideways
// movement made meanwhile is lost.
engine::Routine EnemyMovementScript_::MoveEnemy_(float moveSpeed_, engine::Transform& objectTransformToMove_, float target_) const {
    const engine::Vec3 start = objectTransformToMove_.position();
    const engine::Vec3 goal{start.x, target_, start.z};
    const float distance = glm::length(goal - start);
    float covered = 0;
    // The goal is set as it stands at the end, so the height lands on target_ exactly.
    for (float t = 0; t < 1.0f && objectTransformToMove_.position().y != target_;) {
        covered += moveSpeed_ * engine::Time::deltaTime();
        // The share of the way covered, capped at 1: at speed 4 over 2 units, a quarter of a
        // second gives 1 / 2 = 0.5. The test on distance avoids dividing by zero.
        t = distance > 0 ? std::fmin(covered / distance, 1.0f) : 1.0f;
        objectTransformToMove_.SetPosition(t < 1.0f ? start + (goal - start) * t : goal);
        co_await engine::EndOfFrame();
    }
}
