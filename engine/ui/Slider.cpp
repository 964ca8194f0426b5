/*
 * Keeps a number inside a range and mirrors it in the anchors of a fill and a handle rectangle.
 * Pointer presses, drags and key steps are turned into a value and go through Set, which clamps,
 * compares, stores, redraws and then notifies, in that order. Load writes value_ directly instead,
 * so no listener runs while properties are read, and OnCreate then resolves the part paths and
 * draws the loaded state. The part pointers are checked again at each use, because a part can be
 * destroyed while the slider lives.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/base/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/WidgetParts.h"

namespace engine {

// Sorts the limits first because std::clamp needs lo <= hi, so a range of 10 to 0 clamps like 0 to
// 10. NaN becomes the lower limit; left alone it would never equal value_ and Set would report a
// change each time.
float Slider::Clamp(float v) const {
    const float lo = std::min(minValue_, maxValue_);
    const float hi = std::max(minValue_, maxValue_);
    if (std::isnan(v)) v = lo;
    v = std::clamp(v, lo, hi);
    return wholeNumbers_ ? std::round(v) : v;
}

void Slider::Set(float v, bool notify) {
    v = Clamp(v);
    // Compared after clamping, so 1.5 on a 0 to 1 slider already at 1 calls no listener.
    if (v == value_) return;
    value_ = v;
    UpdateVisuals();
    if (notify) onValueChanged_.Invoke(value_);
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

float Slider::normalizedValue() const {
    // Equal limits would divide by zero below. With swapped limits the signs cancel: 7 in 10 to 0
    // gives -3 / -10 = 0.3.
    if (maxValue_ == minValue_) return 0;
    return std::clamp((value_ - minValue_) / (maxValue_ - minValue_), 0.0f, 1.0f);
}

void Slider::SetRange(float min, float max) {
    minValue_ = min;
    maxValue_ = max;
    Set(value_, true);
    // Set redraws only when the value changes, but new limits move the fill even when it does not:
    // 0.5 goes from half to a quarter when 0 to 1 becomes 0 to 2.
    UpdateVisuals();
}

void Slider::SetWholeNumbers(bool on) {
    wholeNumbers_ = on;
    Set(value_, true);
    UpdateVisuals();
}

void Slider::SetDirection(Direction d) {
    direction_ = d;
    UpdateVisuals();
}

void Slider::SetFillRect(RectTransform* r) {
    fill_ = r;
    UpdateVisuals();
}

void Slider::SetHandleRect(RectTransform* r) {
    handle_ = r;
    UpdateVisuals();
}

// Checked clears the stored pointer when the part is gone, which is why fill_ and handle_ are
// mutable.
RectTransform* Slider::fillRect() const { return widget_parts::Checked(transform(), fill_); }
RectTransform* Slider::handleRect() const { return widget_parts::Checked(transform(), handle_); }

void Slider::UpdateVisuals() {
    RectTransform* fill = fillRect();
    RectTransform* handle = handleRect();
    const float n = normalizedValue();
    const bool horizontal = direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft;
    const bool reversed = direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom;
    const int axis = horizontal ? 0 : 1;
    if (fill) {
        Vec2 min{0, 0};
        Vec2 max{1, 1};
        if (reversed) {
            // A reversed fill grows from the far edge: n = 0.25 spans 0.75 to 1, and the handle's
            // two anchors meet at 0.75.
            min[axis] = 1 - n;
        } else {
            max[axis] = n;
        }
        fill->SetAnchors(min, max);
    }
    if (handle) {
        Vec2 min{0, 0};
        Vec2 max{1, 1};
        min[axis] = max[axis] = reversed ? 1 - n : n;
        handle->SetAnchors(min, max);
    }
}

void Slider::SetFromPointer(Vec2 screen) {
    // The area the fill (or the handle) moves in is the track the pointer is measured against.
    const RectTransform* track = nullptr;
    const RectTransform* fill = fillRect();
    const RectTransform* handle = handleRect();
    // The parent is measured, not the fill itself, whose size follows the value and would shift
    // under the pointer.
    if (fill && fill->transform().parent()) track = RectTransform::Of(fill->transform().parent()->object());
    if (!track && handle && handle->transform().parent()) track = RectTransform::Of(handle->transform().parent()->object());
    if (!track) track = RectTransform::Of(object());
    Vec2 local;
    if (!track || !track->ScreenPointToLocal(screen, local)) return;
    const Rect r = track->rect();
    const bool horizontal = direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft;
    const bool reversed = direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom;
    const float span = horizontal ? r.width() : r.height();
    if (span <= 0) return;
    // On a track from -100 to 100, local x = 50 gives 150 / 200 = 0.75, or 0.25 when reversed.
    float n = horizontal ? (local.x - r.min.x) / span : (local.y - r.min.y) / span;
    n = std::clamp(n, 0.0f, 1.0f);
    SetNormalizedValue(reversed ? 1 - n : n);
}

float Slider::keyStep() const {
    const float range = maxValue_ - minValue_;
    const float step = range / static_cast<float>(kKeySteps);
    return wholeNumbers_ ? std::max(1.0f, std::round(step)) : step;
}

bool Slider::Move(Vec2 direction) {
    const bool horizontal = direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft;
    const float along = horizontal ? direction.x : direction.y;
    if (along == 0 || !IsInteractable()) return false;
    const bool reversed = direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom;
    // A press towards the maximum's end gives +1: right on LeftToRight, left on RightToLeft.
    const float sign = (along > 0) != reversed ? 1.0f : -1.0f;
    const float step = keyStep();
    if (!(step > 0)) return true;  // an empty range: nothing to move, but the key is still the slider's
    // From a value between two steps the first press lands on the next step in that direction.
    const float at = (value_ - minValue_) / step;
    const float nearest = std::round(at);
    // The tolerance absorbs float error, so 2.9999 counts as step 3 and a press up reaches 4
    // instead of 3 again. From 0.25 with a step of 0.1, up goes floor 2 + 1 to 0.3 and down goes
    // ceil 3 - 1 to 0.2.
    const float from = std::abs(at - nearest) < 1e-3f ? nearest : (sign > 0 ? std::floor(at) : std::ceil(at));
    SetValue(minValue_ + (from + sign) * step);
    return true;
}

void Slider::OnPointerDown(const PointerEventData& data) {
    Selectable::OnPointerDown(data);
    if (IsInteractable()) SetFromPointer(data.position);
}

void Slider::OnBeginDrag(const PointerEventData& data) {
    if (IsInteractable()) SetFromPointer(data.position);
}

void Slider::OnDrag(const PointerEventData& data) {
    if (IsInteractable()) SetFromPointer(data.position);
}

void Slider::Load(const nlohmann::json& p) {
    Selectable::Load(p);
    minValue_ = json_read::ReadFloat(p, "minValue", minValue_);
    maxValue_ = json_read::ReadFloat(p, "maxValue", maxValue_);
    wholeNumbers_ = json_read::ReadBool(p, "wholeNumbers", wholeNumbers_);
    const std::string d = json_read::ReadString(p, "direction", "leftToRight");
    if (d == "rightToLeft") {
        direction_ = Direction::RightToLeft;
    } else if (d == "bottomToTop") {
        direction_ = Direction::BottomToTop;
    } else if (d == "topToBottom") {
        direction_ = Direction::TopToBottom;
    } else {
        if (d != "leftToRight") Log::Warning("Unknown slider direction \"" + d + "\" on " + object().name());
        direction_ = Direction::LeftToRight;
    }
    // Read after the limits and wholeNumbers_, which Clamp depends on.
    value_ = Clamp(json_read::ReadFloat(p, "value", value_));
    if (auto it = p.find("fill"); it != p.end() && it->is_string()) fillPath_ = it->get<std::string>();
    if (auto it = p.find("handle"); it != p.end() && it->is_string()) handlePath_ = it->get<std::string>();
}

void Slider::OnCreate() {
    Selectable::OnCreate();
    // A rectangle already set from code wins over the path; a path that finds nothing leaves the
    // pointer null and UpdateVisuals skips that part.
    if (!fill_ && !fillPath_.empty()) {
        if (Transform* t = transform().Find(fillPath_)) fill_ = &RectTransform::Ensure(t->object());
    }
    if (!handle_ && !handlePath_.empty()) {
        if (Transform* t = transform().Find(handlePath_)) handle_ = &RectTransform::Ensure(t->object());
    }
    UpdateVisuals();
}

void Slider::Dump(nlohmann::json& out) const {
    Selectable::Dump(out);
    out["value"] = value_;
}

}  // namespace engine
