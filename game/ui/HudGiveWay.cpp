/*
 * Fades the panels of the top row while the player or an arrow marker overlaps them on screen.
 * Step first gathers the panels with their graphics' starting alphas, then on each call collects
 * the sprites' screen boxes, tests every panel against them and moves its shown factor towards
 * kFaded or 1. Alphas are set as starting alpha times that factor, so repeated fades do not add
 * up.
 */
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
#include "game/enemies/Arrow_.h"

using S = StoredComponents_;

namespace {

constexpr const char* kTopRow[] = {"ScorePanel", "EggCounter", "CoinCounter", "PauseButton"};

void Collect(engine::SceneObject& o, std::vector<engine::Graphic*>& out) {
    for (const auto& c : o.components()) {
        if (auto* g = dynamic_cast<engine::Graphic*>(c.get())) out.push_back(g);
    }
    for (engine::Transform* child : o.transform().children()) Collect(child->object(), out);
}

}  // namespace

// Until GameUI_ exists this returns with gathered_ unset, so the next Step tries again. After that
// the panels and graphics are fixed; later additions do not fade.
void HudGiveWay::Gather() {
    if (!S::GameUI_) return;
    gathered_ = true;
    kept_.reserve(1 + 2 * 512);
    for (const char* name : kTopRow) {
        engine::Transform* t = S::GameUI_->transform().Find(name);
        if (!t) continue;
        Panel p;
        p.object = &t->object();
        Collect(*p.object, p.graphics);
        // Kept in the same order as the graphics, since Step pairs the two lists by index.
        for (const engine::Graphic* g : p.graphics) p.alphas.push_back(g->alpha());
        panels_.push_back(std::move(p));
    }
}

bool HudGiveWay::Drawn(const engine::Camera& camera, const engine::SpriteRenderer* sprite, ScreenBox& box) {
    if (!sprite || !sprite->isActiveAndEnabled() || !sprite->sprite()) return false;
    const engine::Vec2 size = sprite->sprite()->size();
    const engine::Vec2 pivot = sprite->sprite()->pivot();
    box = {};
    // All four corners are needed, as a turned sprite can reach furthest with any of them. A 2 by
    // 1 sprite with its pivot at (0.5, 0.5) has local corners from (-1, -0.5) to (1, 0.5).
    for (const engine::Vec2 f : {engine::Vec2{0, 0}, engine::Vec2{1, 0}, engine::Vec2{0, 1}, engine::Vec2{1, 1}}) {
        const engine::Vec3 local{(f.x - pivot.x) * size.x, (f.y - pivot.y) * size.y, 0};
        const engine::Vec3 p = camera.WorldToScreenPoint(sprite->transform().TransformPoint(local));
        box.Add(p.x, p.y);
    }
    return true;
}

void HudGiveWay::Step() {
    if (!gathered_) Gather();
    const engine::Camera* camera = engine::Camera::main();
    if (panels_.empty() || !camera || !S::Player_) return;
    kept_.clear();
    if (S::GameUI_->isShown()) {
        ScreenBox box;
        if (Drawn(*camera, S::Player_->GetComponent<engine::SpriteRenderer>(), box)) kept_.push_back(box);
        for (const Arrow_* arrow : Arrow_::WithMarkersShown()) {
            if (arrow->isDestroyRequested()) continue;
            for (const engine::SpriteRenderer* marker : {arrow->_arrowMarkerSpriteRenderer, arrow->_arrowMarkerCloneSpriteRenderer}) {
                if (Drawn(*camera, marker, box)) kept_.push_back(box);
            }
        }
    }
    // Unscaled, so the fade goes on while game time is stopped.
    const float step = kSpeed * engine::Time::unscaledDeltaTime();
    for (Panel& p : panels_) {
        bool behind = false;
        if (!kept_.empty() && p.object->activeInHierarchy()) {
            if (const engine::RectTransform* rect = engine::RectTransform::Of(*p.object)) {
                engine::Vec3 corners[4];
                rect->GetWorldCorners(corners);
                ScreenBox panel;
                for (const engine::Vec3& c : corners) {
                    const engine::Vec3 at = camera->WorldToScreenPoint(c);
                    panel.Add(at.x, at.y);
                }
                for (const ScreenBox& k : kept_) behind = behind || panel.Overlaps(k);
            }
        }
        const float target = behind ? kFaded : 1.0f;
        // min and max stop exactly on the target, so this comparison holds once a fade is done.
        if (p.shown == target) continue;
        p.shown = p.shown < target ? std::min(target, p.shown + step) : std::max(target, p.shown - step);
        for (std::size_t i = 0; i < p.graphics.size(); ++i) p.graphics[i]->SetAlpha(p.alphas[i] * p.shown);
    }
}
