#include "game/shop/SkinSelectionController_.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"

void SkinSelectionController_::ActivatePurchasedSkinButton_(const std::string& Skin_) {
    for (engine::SceneObject* o : object().world().FindAllWithTag("SkinSelectionButton")) {
        if (o->name() != Skin_) continue;
        if (engine::Button* button = o->GetComponent<engine::Button>()) button->SetInteractable(true);
        return;
    }
}
