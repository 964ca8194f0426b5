/*
 * Moves a content rectangle under a window rectangle, by dragging and by its own momentum. The
 * drag handlers place the content relative to where the press landed, while Tick measures its
 * speed during the drag and afterwards lets it coast or spring back. Both ask CalculateOffset how
 * far the content has left the window's edge and write through SetContentPosition, which keeps a
 * locked axis still. Ticking relies on the registration with the event system that OnEnable makes
 * and OnDisable or OnDestroy takes back.
 */
#include "engine/ui/ScrollView.h"
#include "engine/base/Trig.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/base/Log.h"
#include "engine/core/JsonRead.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/WidgetParts.h"

namespace engine {
namespace {

// Past an edge the content follows the pointer less and less, never more than the window's size.
float RubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0) return 0;
    // The result flattens out towards viewSize. In a window of 400, a pull of 100 gives k = 1 - 1
    // / 1.1375, about 0.121, so the content shows about 48 past the edge.
    const float k = 1.0f - 1.0f / (std::fabs(overStretching) * 0.55f / viewSize + 1.0f);
    return k * viewSize * (overStretching < 0 ? -1.0f : 1.0f);
}

// A critically damped spring towards `target`, as the elastic return uses.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    if (dt <= 0) return current;
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    // A rational approximation of exp(-x), which stays between 0 and 1 however long the frame is.
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float out = target + (change + temp) * decay;
    // Never overshoot.
    if ((target - current > 0) == (out > target)) {
        // Reached when the step lands beyond the target from either side; the speed goes too, or
        // the next frame would carry the content through.
        out = target;
        velocity = 0;
    }
    return out;
}

}  // namespace

RectTransform* ScrollView::content() const { return widget_parts::Checked(transform(), content_); }

void ScrollView::SetContent(RectTransform* content) {
    content_ = content;
    velocity_ = {0, 0};
    // Starts the speed measurement at the new content's place, so that the jump from the old
    // content does not count as movement.
    if (content_) previousPosition_ = content_->anchoredPosition();
}

RectTransform& ScrollView::viewport() { return RectTransform::Ensure(object()); }

// Boxes the content's world corners in the window's own space, so its scale and rotation are taken
// into account. content_ must not be null here.
Rect ScrollView::ContentBounds() const {
    Vec3 corners[4];
    content_->GetWorldCorners(corners);
    const Transform& view = transform();
    Rect b{{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()},
           {std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()}};
    for (const Vec3& w : corners) {
        const Vec3 l = view.InverseTransformPoint(w);
        b.min = glm::min(b.min, Vec2(l.x, l.y));
        b.max = glm::max(b.max, Vec2(l.x, l.y));
    }
    // Content smaller than the window counts as filling it, placed by its pivot.
    const RectTransform* self = RectTransform::Of(object());
    const Vec2 viewSize = self ? self->rect().size() : Vec2(0, 0);
    const Vec2 pivot = content_->pivot();
    for (int axis = 0; axis < 2; ++axis) {
        const float excess = viewSize[axis] - (b.max[axis] - b.min[axis]);
        if (excess > 0) {
            // Content spanning 0 to 100 in a window 400 wide has an excess of 300. With pivot 0
            // the centre becomes 50 + 150 = 200 and the box 0 to 400, keeping the left edge; with
            // pivot 1 it becomes -300 to 100, keeping the right one.
            const float center = (b.min[axis] + b.max[axis]) * 0.5f - excess * (pivot[axis] - 0.5f);
            b.min[axis] = center - viewSize[axis] * 0.5f;
            b.max[axis] = center + viewSize[axis] * 0.5f;
        }
    }
    return b;
}

// The correction that brings the content back to the window's edge after a move by `delta`; zero
// where the window is covered. ContentBounds is never smaller than the window, so an axis cannot
// have a gap at both ends, and the small tolerance keeps rounding from counting as one.
Vec2 ScrollView::CalculateOffset(Vec2 delta) const {
    Vec2 offset{0, 0};
    const RectTransform* self = RectTransform::Of(object());
    if (movement_ == Movement::Unrestricted || !content_ || !self) return offset;
    const Rect view = self->rect();
    const Rect content = ContentBounds();
    if (horizontal_) {
        const float minOffset = view.min.x - (content.min.x + delta.x);
        const float maxOffset = view.max.x - (content.max.x + delta.x);
        // A window from -200 to 200 over content starting at -150 gives -50: there is a gap on the
        // left, and the content must move 50 to the left.
        if (minOffset < -0.001f) {
            offset.x = minOffset;
        } else if (maxOffset > 0.001f) {
            offset.x = maxOffset;
        }
    }
    if (vertical_) {
        const float minOffset = view.min.y - (content.min.y + delta.y);
        const float maxOffset = view.max.y - (content.max.y + delta.y);
        if (maxOffset > 0.001f) {
            offset.y = maxOffset;
        } else if (minOffset < -0.001f) {
            offset.y = minOffset;
        }
    }
    return offset;
}

void ScrollView::SetContentPosition(Vec2 p) {
    const Vec2 current = content_->anchoredPosition();
    if (!horizontal_) p.x = current.x;
    if (!vertical_) p.y = current.y;
    if (p != current) content_->SetAnchoredPosition(p);
}

void ScrollView::OnInitializePotentialDrag(const PointerEventData&) { velocity_ = {0, 0}; }

void ScrollView::OnBeginDrag(const PointerEventData& data) {
    if (!content()) return;
    // Measured from where the pointer went down, so the content stays under the finger.
    Vec2 local;
    // When the press point cannot be mapped, dragging_ is not set and the following OnDrag calls
    // do nothing.
    if (!viewport().ScreenPointToLocal(data.pressPosition, local)) return;
    pointerStart_ = local;
    contentStart_ = content_->anchoredPosition();
    dragging_ = true;
}

void ScrollView::OnDrag(const PointerEventData& data) {
    if (!dragging_ || !content()) return;
    Vec2 local;
    if (!viewport().ScreenPointToLocal(data.position, local)) return;
    // Worked out from the drag's start each time, not added to the current position; otherwise the
    // resistance at the edge would build up with every event.
    Vec2 position = contentStart_ + (local - pointerStart_);
    const Vec2 offset = CalculateOffset(position - content_->anchoredPosition());
    // This puts the content exactly on the edge, which is the final place for clamped movement.
    // Elastic movement then gives back the softened part of the overshoot.
    position += offset;
    if (movement_ == Movement::Elastic) {
        const Vec2 viewSize = viewport().rect().size();
        if (offset.x != 0) position.x -= RubberDelta(offset.x, viewSize.x);
        if (offset.y != 0) position.y -= RubberDelta(offset.y, viewSize.y);
    }
    SetContentPosition(position);
}

void ScrollView::OnEndDrag(const PointerEventData&) { dragging_ = false; }

void ScrollView::Tick(float dt) {
    if (!isActiveAndEnabled() || !content()) return;
    const Vec2 offset = CalculateOffset({0, 0});
    // During a drag the pointer alone places the content, so springing and coasting wait for its
    // end.
    if (!dragging_ && (offset != Vec2(0, 0) || velocity_ != Vec2(0, 0))) {
        const Vec2 current = content_->anchoredPosition();
        Vec2 position = current;
        for (int axis = 0; axis < 2; ++axis) {
            // An axis beyond its edge springs back even without inertia. The current speed is
            // handed to the spring, so a fling past the edge slows down and turns instead of
            // stopping dead.
            if (movement_ == Movement::Elastic && offset[axis] != 0) {
                float speed = velocity_[axis];
                position[axis] = SmoothDamp(current[axis], current[axis] + offset[axis], speed, elasticity_, dt);
                if (std::fabs(speed) < 1) speed = 0;
                velocity_[axis] = speed;
            } else if (inertia_) {
                // Raising the rate to dt makes the slowdown independent of the frame rate: at
                // 0.135, a speed of 1000 is 135 after one second, whether that second took one
                // frame or sixty.
                velocity_[axis] *= engine::trig::Pow(decelerationRate_, dt);
                // The decay alone would never reach zero; the cut lets the content come to rest.
                if (std::fabs(velocity_[axis]) < 1) velocity_[axis] = 0;
                position[axis] += velocity_[axis] * dt;
            } else {
                velocity_[axis] = 0;
            }
        }
        // Checked again with this frame's move included, since the offset above was taken before
        // it.
        if (movement_ == Movement::Clamped) position += CalculateOffset(position - current);
        SetContentPosition(position);
    }
    if (dragging_ && inertia_ && dt > 0) {
        const Vec2 fresh = (content_->anchoredPosition() - previousPosition_) / dt;
        // Blends in the latest speed to even out jerky pointer events: a frame of 0.016 s weighs
        // 16%, and from 0.1 s on the new value replaces the old one.
        velocity_ = glm::mix(velocity_, fresh, std::min(1.0f, dt * 10));
    }
    // Stored after this frame's own move, so the next difference holds what has moved the content
    // since, drag events included.
    previousPosition_ = content_->anchoredPosition();
}

void ScrollView::Load(const nlohmann::json& p) {
    Component::Load(p);
    contentPath_ = json_read::ReadString(p, "content", contentPath_);
    horizontal_ = json_read::ReadBool(p, "horizontal", horizontal_);
    vertical_ = json_read::ReadBool(p, "vertical", vertical_);
    // Without the key the movement becomes elastic, whatever it was before; the other properties
    // keep their present value.
    const std::string m = json_read::ReadString(p, "movement", "elastic");
    if (m == "clamped") {
        movement_ = Movement::Clamped;
    } else if (m == "unrestricted") {
        movement_ = Movement::Unrestricted;
    } else {
        if (m != "elastic") Log::Warning("Unknown scroll movement \"" + m + "\" on " + object().name());
        movement_ = Movement::Elastic;
    }
    elasticity_ = json_read::ReadFloat(p, "elasticity", elasticity_);
    inertia_ = json_read::ReadBool(p, "inertia", inertia_);
    decelerationRate_ = json_read::ReadFloat(p, "decelerationRate", decelerationRate_);
    clip_ = json_read::ReadBool(p, "clip", clip_);
}

void ScrollView::OnCreate() {
    viewport();
    // Content already set by code takes precedence over the path and the first child.
    if (content_) return;
    Transform* t = contentPath_.empty() ? (transform().childCount() > 0 ? transform().GetChild(0) : nullptr)
                                        : transform().Find(contentPath_);
    if (!t) {
        Log::Warning("Scroll view " + object().name() + " has no content" +
                     (contentPath_.empty() ? std::string() : " at \"" + contentPath_ + "\""));
        return;
    }
    SetContent(&RectTransform::Ensure(t->object()));
}

void ScrollView::OnEnable() {
    // The flag keeps the view from being registered twice and lets OnDisable and OnDestroy both
    // run without removing it twice.
    if (!registered_) {
        registered_ = true;
        EventSystem::AddScrollView(this);
    }
    // No tick updates this while the view is disabled, so a move made in the meantime would
    // otherwise be read as speed.
    if (RectTransform* c = content()) previousPosition_ = c->anchoredPosition();
}

void ScrollView::OnDisable() {
    dragging_ = false;
    velocity_ = {0, 0};
    if (registered_) {
        registered_ = false;
        EventSystem::RemoveScrollView(this);
    }
    if (EventSystem* es = EventSystem::Of(*this)) es->Forget(this);
}

void ScrollView::OnDestroy() {
    if (registered_) {
        registered_ = false;
        EventSystem::RemoveScrollView(this);
    }
}

void ScrollView::Dump(nlohmann::json& out) const {
    out["velocity"] = nlohmann::json::array({velocity_.x, velocity_.y});
}

}  // namespace engine
