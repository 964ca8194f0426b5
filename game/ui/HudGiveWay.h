#pragma once
// The round's counters along the top of the screen (score, eggs, coins, the pause button) fade
// while the bird flies behind one of them and come back when it leaves, so the interface never
// hides the bird in the sky it uses.
#include <vector>

namespace engine {
class Graphic;
class SceneObject;
}  // namespace engine

class HudGiveWay {
public:
    // Every frame, whatever the phase; nothing happens until the scene's objects are there.
    void Step();

    // How much of its own opacity a counter keeps with the bird behind it.
    static constexpr float kFaded = 0.3f;
    // Opacity change per second of real time, so it also settles while the round is paused.
    static constexpr float kSpeed = 5;

private:
    struct Panel {
        engine::SceneObject* object = nullptr;
        std::vector<engine::Graphic*> graphics;
        std::vector<float> alphas;  // each graphic's own opacity, which the fade scales
        float shown = 1;
    };
    void Gather();

    bool gathered_ = false;
    std::vector<Panel> panels_;
};
