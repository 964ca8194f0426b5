#pragma once
// A button: a click on release calls its listeners, when it is interactable.
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class Button : public Selectable, public PointerClickHandler {
    ENGINE_COMPONENT(Button)
public:
    UiEvent<>& onClick() { return onClick_; }
    // What a click does: the listeners run when the button is interactable.
    void Press();

    void OnPointerClick(const PointerEventData& data) override;
    void Submit() override { Press(); }

private:
    UiEvent<> onClick_;
};

}  // namespace engine
