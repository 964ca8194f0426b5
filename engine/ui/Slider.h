#pragma once
// A value between a minimum and a maximum (0 and 1 by default), shown by a fill rectangle that
// stretches from the start edge and an optional handle. Dragging an interactable slider sets it, and
// with the focus the arrow keys and the d-pad along its track step it.
//
// Scene-file properties (besides the selectable's): "value", "minValue", "maxValue",
// "wholeNumbers", "direction" ("leftToRight", "rightToLeft", "bottomToTop", "topToBottom"),
// "fill" (path of the fill rectangle, "Fill Area/Fill" by default), "handle" (path, optional).
#include <nlohmann/json_fwd.hpp>

#include <string>

#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class RectTransform;

class Slider : public Selectable, public DragHandler {
    ENGINE_COMPONENT(Slider)
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    float value() const { return value_; }
    // Clamped to the range (and rounded with whole numbers); listeners run when it changed.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void SetNormalizedValue(float n) { SetValue(minValue_ + (maxValue_ - minValue_) * n); }
    float minValue() const { return minValue_; }
    float maxValue() const { return maxValue_; }
    void SetRange(float min, float max);
    bool wholeNumbers() const { return wholeNumbers_; }
    void SetWholeNumbers(bool on);
    Direction direction() const { return direction_; }
    void SetDirection(Direction d);
    UiEvent<float>& onValueChanged() { return onValueChanged_; }

    // Ten key presses go from one end to the other: 0.1 on a volume slider of 0 to 1. With whole
    // numbers a step is at least 1.
    static constexpr int kKeySteps = 10;
    float keyStep() const;
    // The arrow keys and the d-pad along the track move the value a step, snapped to the steps from
    // the minimum so repeated presses land on round values; across the track they leave the slider.
    bool Move(Vec2 direction) override;

    // Rectangles below the slider.
    RectTransform* fillRect() const;
    void SetFillRect(RectTransform* r);
    RectTransform* handleRect() const;
    void SetHandleRect(RectTransform* r);

    void OnPointerDown(const PointerEventData& data) override;
    void OnBeginDrag(const PointerEventData& data) override;
    void OnDrag(const PointerEventData& data) override;
    void OnEndDrag(const PointerEventData&) override {}

    void Load(const nlohmann::json& properties) override;
    void Dump(nlohmann::json& out) const override;
    void OnCreate() override;

private:
    float Clamp(float v) const;
    void Set(float v, bool notify);
    void UpdateVisuals();
    void SetFromPointer(Vec2 screen);

    float minValue_ = 0;
    float maxValue_ = 1;
    float value_ = 0;
    bool wholeNumbers_ = false;
    Direction direction_ = Direction::LeftToRight;
    UiEvent<float> onValueChanged_;
    mutable RectTransform* fill_ = nullptr;
    mutable RectTransform* handle_ = nullptr;
    std::string fillPath_ = "Fill Area/Fill";
    std::string handlePath_ = "Handle Slide Area/Handle";
};

}  // namespace engine
