#pragma once
// How much of the sky the camera shows. The scene's camera is made for a landscape screen: its
// height is the play strip's height. Held upright, that height would leave about a third of the
// strip across the screen, too little to see archers and their arrows coming. So on an upright
// screen the camera's height applies to the screen's width instead (as the interface is laid out
// 1080 units across): the same 10.8 units across, the ground kept on the bottom edge and open sky
// above the strip, where the round's counters sit clear of the bird. The backdrops that darken and
// light up the sky stretch to the taller view.
#include <cmath>

#include "engine/base/Math.h"

namespace engine {
class Camera;
class Transform;
}  // namespace engine

class SkyFraming {
public:
    // Every frame, whatever the phase; a screen that turns is followed at once.
    void Step();

    // The colour of the sky art's top row, for the open sky above the strip.
    static constexpr engine::Vec4 kOpenSky{0.247f, 0.714f, 0.941f, 1.0f};

private:
    struct Backdrop {
        engine::Transform* transform = nullptr;
        engine::Vec3 position;
        engine::Vec3 scale;
    };
    void Gather(engine::Camera& camera);

    bool gathered_ = false;
    float halfHeight_ = 0;  // the scene's own
    float centreY_ = 0;
    engine::Vec4 background_;
    Backdrop backdrops_[2];
    float framedAspect_ = NAN;
};
