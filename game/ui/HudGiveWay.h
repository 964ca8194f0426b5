#pragma once
// The round's counters along the top of the screen (score, eggs, coins, the pause button) fade
// while the bird flies behind one of them and come back when it leaves, so the interface never
// hides the bird in the sky it uses. They make room the same way for the warning triangles of
// arrows above the screen, which show along that same top edge.
#include <cmath>
#include <vector>

namespace engine {
class Camera;
class Graphic;
class SceneObject;
class SpriteRenderer;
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
    struct ScreenBox {
        float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
        void Add(float x, float y) {
            x0 = x < x0 ? x : x0;
            y0 = y < y0 ? y : y0;
            x1 = x > x1 ? x : x1;
            y1 = y > y1 ? y : y1;
        }
        bool Overlaps(const ScreenBox& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    };
    struct Panel {
        engine::SceneObject* object = nullptr;
        std::vector<engine::Graphic*> graphics;
        std::vector<float> alphas;  // each graphic's own opacity, which the fade scales
        float shown = 1;
    };
    void Gather();
    // The sprite as drawn, in screen pixels; false when it is not drawn.
    static bool Drawn(const engine::Camera& camera, const engine::SpriteRenderer* sprite, ScreenBox& box);

    bool gathered_ = false;
    std::vector<Panel> panels_;
    std::vector<ScreenBox> kept_;  // what the counters make room for this frame; its room is kept

};
