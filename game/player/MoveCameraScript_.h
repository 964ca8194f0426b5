#pragma once
// An optional camera nudge for scenes whose camera does not follow the bird: when the bird comes
// within a few pixels of a screen side, the camera glides a fixed distance that way.
#include "engine/core/Component.h"
#include "engine/base/Math.h"

namespace engine {
class Camera;
}

class MoveCameraScript_ : public engine::Component {
    ENGINE_COMPONENT(MoveCameraScript_)
public:
    static constexpr float CameraMoveSpeed_ = 10;  // world units per second
    static constexpr float CameraMoveAmount_ = 5;  // world units per nudge
    static constexpr float MoveCameraTriggerTolerance_ = 15;  // screen pixels
    static constexpr float LerpRateTolerance_ = 0.98f;

    engine::Camera* _mainCamera_ = nullptr;
    engine::RoutineHandle _moveCameraRoutine_;
    engine::Vec3 _playerPosition_{0, 0, 0};
    engine::Vec3 _screenPos_{0, 0, 0};
    bool _isCameraMoving_ = false;

    void ResetVariables_() { _isCameraMoving_ = false; }
    float UpdateLerpRate_(float distCovered_, float journeyLength_) const;
    engine::Vec3 CalculatePositionToMoveTo_(bool isMovingLeft_) const;
    float CalculateJourneyLength_(const engine::Vec3& positionToMoveTo_) const;
    float CalculateDistanceCovered_(double startTime_) const;
    void UpdateCameraPosition_(const engine::Vec3& cameraStartPosition_, const engine::Vec3& positionToMoveTo_, float lerpRate_);
    // Distance covered since startTime_, the lerp rate it gives, and the camera placed there;
    // returns the lerp rate.
    float CalculateAndUpdateCameraPosition_(double startTime_, float journeyLength_, const engine::Vec3& cameraStartPosition_,
                                            const engine::Vec3& positionToMoveTo_);

    void OnStart() override;
    void OnUpdate() override;

private:
    engine::Routine MoveCameraWhenPlayerHitsSideOfScreen_();

    engine::Vec3 cameraTarget_{0, 0, 0};
};
