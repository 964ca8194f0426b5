#pragma once
// An on/off switch. A click flips it; setting the value it already has fires nothing, a change
// calls the value-changed listeners once. Its mark graphic is shown while it is on.
//
// Scene-file properties (besides the selectable's): "isOn", "graphic" (path of the mark).
#include <nlohmann/json_fwd.hpp>

#include <string>

#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class Toggle : public Selectable, public PointerClickHandler {
    ENGINE_COMPONENT(Toggle)
public:
    bool isOn() const { return isOn_; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    UiEvent<bool>& onValueChanged() { return onValueChanged_; }

    // The mark (a graphic below the toggle, "Checkmark" by default).
    Graphic* graphic() const;
    void SetGraphic(Graphic* g);

    void OnPointerClick(const PointerEventData& data) override;
    // As a click: flips it when interactable.
    void Submit() override;
    void Load(const nlohmann::json& properties) override;
    void Dump(nlohmann::json& out) const override;
    void OnCreate() override;

private:
    void ShowMark();

    bool isOn_ = false;
    UiEvent<bool> onValueChanged_;
    mutable Graphic* graphic_ = nullptr;
    std::string graphicPath_ = "Checkmark";
};

}  // namespace engine
