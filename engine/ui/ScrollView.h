#pragma once
// A window rectangle (this object's) over a content rectangle that the pointer drags. After a drag
// the content keeps moving and slows down (inertia); content dragged past the window's edges
// resists and springs back (elasticity). Movement runs at the start of the frame, so whatever the
// game's own per-frame code does to the content afterwards (a snapping page menu) wins.
//
// Scene-file properties: "content" (path; the first child by default), "horizontal", "vertical",
// "movement" ("elastic", "clamped" or "unrestricted"), "elasticity", "inertia",
// "decelerationRate", "clip".
#include <nlohmann/json_fwd.hpp>

#include <string>

#include "engine/core/Component.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class ScrollView : public Component, public DragHandler {
    ENGINE_COMPONENT(ScrollView)
public:
    enum class Movement { Unrestricted, Elastic, Clamped };

    // A rectangle below the window.
    RectTransform* content() const;
    void SetContent(RectTransform* content);
    RectTransform& viewport();

    bool horizontal() const { return horizontal_; }
    void SetHorizontal(bool on) { horizontal_ = on; }
    bool vertical() const { return vertical_; }
    void SetVertical(bool on) { vertical_ = on; }
    Movement movement() const { return movement_; }
    void SetMovement(Movement m) { movement_ = m; }
    // Seconds the content takes to spring back.
    float elasticity() const { return elasticity_; }
    void SetElasticity(float e) { elasticity_ = e; }
    bool inertia() const { return inertia_; }
    void SetInertia(bool on) { inertia_ = on; }
    // Fraction of the speed left after one second.
    float decelerationRate() const { return decelerationRate_; }
    void SetDecelerationRate(float r) { decelerationRate_ = r; }
    // Whether the window hides (and shields from hit tests) content outside it.
    bool clips() const { return clip_; }
    void SetClips(bool on) { clip_ = on; }

    // Canvas units per second.
    const Vec2& velocity() const { return velocity_; }
    void SetVelocity(Vec2 v) { velocity_ = v; }
    bool isDragging() const { return dragging_; }
    void StopMovement() { velocity_ = {0, 0}; }

    void OnInitializePotentialDrag(const PointerEventData& data) override;
    void OnBeginDrag(const PointerEventData& data) override;
    void OnDrag(const PointerEventData& data) override;
    void OnEndDrag(const PointerEventData& data) override;
    // One frame of inertia and elasticity; the event system calls it with the unscaled frame time.
    void Tick(float dt);

    void Load(const nlohmann::json& properties) override;
    void Dump(nlohmann::json& out) const override;
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    Rect ContentBounds() const;
    Vec2 CalculateOffset(Vec2 delta) const;
    void SetContentPosition(Vec2 p);

    mutable RectTransform* content_ = nullptr;
    std::string contentPath_;
    bool horizontal_ = true;
    bool vertical_ = false;
    Movement movement_ = Movement::Elastic;
    float elasticity_ = 0.1f;
    bool inertia_ = true;
    float decelerationRate_ = 0.135f;
    bool clip_ = true;

    Vec2 velocity_{0, 0};
    bool dragging_ = false;
    Vec2 pointerStart_{0, 0};
    Vec2 contentStart_{0, 0};
    Vec2 previousPosition_{0, 0};
    bool registered_ = false;
};

}  // namespace engine
