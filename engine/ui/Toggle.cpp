/*
 * Holds one flag and mirrors it in the mark's fade, which is 1 when on and 0 when off. Clicks and
 * Submit share one path through SetIsOn, which notifies listeners, while loading and
 * SetIsOnWithoutNotify stay silent. OnCreate finds the mark from the loaded path and shows the
 * initial state.
 */
#include "engine/ui/Toggle.h"

#include <nlohmann/json.hpp>

#include "engine/app/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/WidgetParts.h"

namespace engine {

void Toggle::SetIsOn(bool on) {
    if (on == isOn_) return;
    isOn_ = on;
    // The flag and mark are updated first, so listeners see the new state.
    ShowMark();
    onValueChanged_.Invoke(on);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn_ = on;
    ShowMark();
}

Graphic* Toggle::graphic() const { return widget_parts::Checked(transform(), graphic_); }

void Toggle::SetGraphic(Graphic* g) {
    // The old mark may be faded out; it is made visible again before the toggle lets go of it.
    if (Graphic* old = graphic(); old && old != g) old->SetFade(1);
    graphic_ = g;
    ShowMark();
}

void Toggle::ShowMark() {
    if (Graphic* g = graphic()) g->SetFade(isOn_ ? 1.0f : 0.0f);
}

void Toggle::OnPointerClick(const PointerEventData&) { Submit(); }

void Toggle::Submit() {
    if (!IsInteractable()) return;
    SetIsOn(!isOn_);
}

void Toggle::Load(const nlohmann::json& p) {
    Selectable::Load(p);
    isOn_ = ui_json::ReadBool(p, "isOn", isOn_);
    // A value that is not a string clears the default path, so no mark is looked up.
    if (auto it = p.find("graphic"); it != p.end()) graphicPath_ = it->is_string() ? it->get<std::string>() : "";
}

void Toggle::OnCreate() {
    Selectable::OnCreate();
    if (!graphic_ && !graphicPath_.empty()) {
        if (Transform* t = transform().Find(graphicPath_)) graphic_ = t->object().GetComponent<Graphic>();
    }
    ShowMark();
}

void Toggle::Dump(nlohmann::json& out) const {
    Selectable::Dump(out);
    out["isOn"] = isOn_;
}

}  // namespace engine
