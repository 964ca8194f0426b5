#pragma once
// A value between a minimum and a maximum (0 and 1 by default), shown by a fill rectangle that
// stretches from the start edge and an optional handle. Dragging an interactable slider sets it.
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

    RectTransform* fillRect() const { return fill_; }
    void SetFillRect(RectTransform* r);
    RectTransform* handleRect() const { return handle_; }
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
    RectTransform* fill_ = nullptr;
    RectTransform* handle_ = nullptr;
    std::string fillPath_ = "Fill Area/Fill";
    std::string handlePath_ = "Handle Slide Area/Handle";
};

}  // namespace engine
