/*
 * Glides the camera sideways when the player comes close to a screen edge. OnUpdate turns the
 * player's position into screen pixels and starts a routine, with _isCameraMoving_ keeping a
 * second one from starting meanwhile. The routine fixes start, target and length once, then sets
 * the position from the elapsed time, so an uneven frame rate changes the smoothness but not the
 * speed.
 */
#include "game/player/MoveCameraScript_.h"

#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/routine/Time.h"
#include "game/core/StoredComponents_.h"

void MoveCameraScript_::OnStart() {
    // The camera is expected on this same object; without it OnUpdate returns early and no nudge
    // starts.
    _mainCamera_ = object().GetComponent<engine::Camera>();
    ResetVariables_();
}

void MoveCameraScript_::OnUpdate() {
    const engine::SceneObject* player = StoredComponents_::Player_;
    if (!player || !_mainCamera_) return;
    _playerPosition_ = player->transform().position();
    _screenPos_ = _mainCamera_->WorldToScreenPoint(_playerPosition_);
    const bool nearLeftSide = _screenPos_.x < MoveCameraTriggerTolerance_;
    // On a screen 800 pixels wide, the nudge starts below 15 on the left and above 785 on the
    // right.
    const bool nearRightSide = _screenPos_.x > static_cast<float>(engine::Screen::width()) - MoveCameraTriggerTolerance_;
    if ((nearLeftSide || nearRightSide) && !_isCameraMoving_) {
        _isCameraMoving_ = true;
        _moveCameraRoutine_ = StartRoutine(MoveCameraWhenPlayerHitsSideOfScreen_());
    }
}

engine::Routine MoveCameraScript_::MoveCameraWhenPlayerHitsSideOfScreen_() {
    const double startTime = engine::Time::time();
    float lerpRate = 0;
    const engine::Vec3 cameraStartPosition = transform().position();
    const bool movingLeft = _screenPos_.x < MoveCameraTriggerTolerance_;
    // Fixed before the first move, since the target is computed from the current camera position
    // and would run ahead if it were taken again during the glide.
    cameraTarget_ = CalculatePositionToMoveTo_(movingLeft);
    // The length is the 5 units of a nudge, which take half a second at 10 units per second, or
    // about 0.49 s with the final snap.
    const float journeyLength = CalculateJourneyLength_(cameraTarget_);
    auto shortOfTarget = [&] {
        const float x = transform().position().x;
        return movingLeft ? x > cameraTarget_.x : x < cameraTarget_.x;
    };
    while (shortOfTarget()) {
        lerpRate = CalculateAndUpdateCameraPosition_(startTime, journeyLength, cameraStartPosition, cameraTarget_);
        co_await engine::EndOfFrame();
        // The camera was put on the target; if something else has moved it since, that is theirs.
        if (lerpRate >= 1) break;
    }
    // Cleared after the loop because shortOfTarget reads cameraTarget_ by reference. Once the flag
    // below drops, a player still near the edge sets off another nudge.
    cameraTarget_ = engine::Vec3(0, 0, 0);
    _isCameraMoving_ = false;
}

float MoveCameraScript_::UpdateLerpRate_(float distCovered_, float journeyLength_) const {
    // A journey of no length counts as finished, which also avoids dividing by zero. Otherwise 4
    // of 5 units gives 0.8, while 4.95 of 5 gives 0.99 and snaps to 1.
    if (journeyLength_ <= 0) return 1;
    const float rate = distCovered_ / journeyLength_;
    // Snaps the last stretch, so the nudge ends on the target instead of creeping up to it.
    return rate > LerpRateTolerance_ ? 1.0f : rate;
}

engine::Vec3 MoveCameraScript_::CalculatePositionToMoveTo_(bool isMovingLeft_) const {
    const engine::Vec3 step(CameraMoveAmount_, 0, 0);
    return isMovingLeft_ ? transform().position() - step : transform().position() + step;
}

float MoveCameraScript_::CalculateJourneyLength_(const engine::Vec3& positionToMoveTo_) const {
    return glm::distance(transform().position(), positionToMoveTo_);
}

// The times are subtracted as doubles and narrowed afterwards, so short intervals stay exact even
// when the clock has run for long.
float MoveCameraScript_::CalculateDistanceCovered_(double startTime_) const {
    return static_cast<float>(engine::Time::time() - startTime_) * CameraMoveSpeed_;
}

void MoveCameraScript_::UpdateCameraPosition_(const engine::Vec3& cameraStartPosition_, const engine::Vec3& positionToMoveTo_,
                                              float lerpRate_) {
    // This form lands exactly on the target at rate 1, which ends the nudge.
    transform().SetPosition(cameraStartPosition_ * (1 - lerpRate_) + positionToMoveTo_ * lerpRate_);
}

float MoveCameraScript_::CalculateAndUpdateCameraPosition_(double startTime_, float journeyLength_,
                                                           const engine::Vec3& cameraStartPosition_,
                                                           const engine::Vec3& positionToMoveTo_) {
    const float lerpRate = UpdateLerpRate_(CalculateDistanceCovered_(startTime_), journeyLength_);
    UpdateCameraPosition_(cameraStartPosition_, positionToMoveTo_, lerpRate);
    return lerpRate;
}
