#include "game/ui/HudGiveWay.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/routine/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/core/StoredComponents_.h"

using S = StoredComponents_;

namespace {

constexpr const char* kTopRow[] = {"ScorePanel", "EggCounter", "CoinCounter", "PauseButton"};

void Collect(engine::SceneObject& o, std::vector<engine::Graphic*>& out) {
    for (const auto& c : o.components()) {
        if (auto* g = dynamic_cast<engine::Graphic*>(c.get())) out.push_back(g);
    }
    for (engine::Transform* child : o.transform().children()) Collect(child->object(), out);
}

struct ScreenBox {
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    void Add(const engine::Vec3& p) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    bool Overlaps(const ScreenBox& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

}  // namespace

void HudGiveWay::Gather() {
    if (!S::GameUI_) return;
    gathered_ = true;
    for (const char* name : kTopRow) {
        engine::Transform* t = S::GameUI_->transform().Find(name);
        if (!t) continue;
        Panel p;
        p.object = &t->object();
        Collect(*p.object, p.graphics);
        for (const engine::Graphic* g : p.graphics) p.alphas.push_back(g->alpha());
        panels_.push_back(std::move(p));
    }
}

void HudGiveWay::Step() {
    if (!gathered_) Gather();
    const engine::Camera* camera = engine::Camera::main();
    if (panels_.empty() || !camera || !S::Player_) return;
    // The bird as drawn: its sprite's corners on screen.
    ScreenBox bird;
    const engine::SpriteRenderer* sprite = S::Player_->GetComponent<engine::SpriteRenderer>();
    const bool birdShown = sprite && sprite->isActiveAndEnabled() && sprite->sprite() && S::GameUI_->isShown();
    if (birdShown) {
        const engine::Vec2 size = sprite->sprite()->size();
        const engine::Vec2 pivot = sprite->sprite()->pivot();
        for (const engine::Vec2 f : {engine::Vec2{0, 0}, engine::Vec2{1, 0}, engine::Vec2{0, 1}, engine::Vec2{1, 1}}) {
            const engine::Vec3 local{(f.x - pivot.x) * size.x, (f.y - pivot.y) * size.y, 0};
            bird.Add(camera->WorldToScreenPoint(sprite->transform().TransformPoint(local)));
        }
    }
    const float step = kSpeed * engine::Time::unscaledDeltaTime();
    for (Panel& p : panels_) {
        bool behind = false;
        if (birdShown && p.object->activeInHierarchy()) {
            if (const engine::RectTransform* rect = engine::RectTransform::Of(*p.object)) {
                engine::Vec3 corners[4];
                rect->GetWorldCorners(corners);
                ScreenBox box;
                for (const engine::Vec3& c : corners) box.Add(camera->WorldToScreenPoint(c));
                behind = box.Overlaps(bird);
            }
        }
        const float target = behind ? kFaded : 1.0f;
        if (p.shown == target) continue;
        p.shown = p.shown < target ? std::min(target, p.shown + step) : std::max(target, p.shown - step);
        for (std::size_t i = 0; i < p.graphics.size(); ++i) p.graphics[i]->SetAlpha(p.alphas[i] * p.shown);
    }
}
