#include "game/shop/SkinSelectionController_.h"

#include "engine/assets/Resources.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "game/core/StoredComponents_.h"
#include "game/data/DataController_.h"
#include "game/shop/SkinController_.h"
#include "game/ui/MenuButton.h"

void SkinSelectionController_::OnStart() {
    using S = StoredComponents_;
    _skinSelectionCanvasObject_ = S::SkinSelectionCanvas_ ? &S::SkinSelectionCanvas_->object() : nullptr;
    _skinSelectionScrollingPanel_ = std::make_unique<ScrollingMenu_>(_skinSelectionCanvasObject_);
    SkinSelectionButtons_ = object().world().FindAllWithTag("SkinSelectionButton");
    for (engine::SceneObject* skinButton : SkinSelectionButtons_) {
        engine::Transform* slot = skinButton->transform().parent();
        engine::Image* card = slot ? slot->object().GetComponent<engine::Image>() : nullptr;
        cards.push_back(card);
        cardSprites.push_back(card ? card->sprite() : nullptr);

        engine::Button* button = skinButton->GetComponent<engine::Button>();
        if (!button) continue;
        const std::string name = skinButton->name();
        button->onClick().AddListener([name] {
            if (S::SkinControllerScript_) S::SkinControllerScript_->SetSpriteSheetName_(name);
        });
        button->onClick().AddListener([] { menu_button::PlayClickSound(); });
        if (!DataController_::IsSkinOwned(name)) button->SetInteractable(false);
    }
    if (const auto* shop = engine::Resources::Load<engine::SpriteSheet>("Art/UI/Shop")) wornCard = shop->Find("SkinWornCard");
    ShowWornSkin();
}

void SkinSelectionController_::OnUpdate() {
    if (_skinSelectionScrollingPanel_) _skinSelectionScrollingPanel_->ProcessPlayerDragging_();
    if (shownWorn != DataController_::_selectedSkin_) ShowWornSkin();
}

void SkinSelectionController_::ActivatePurchasedSkinButton_(const std::string& Skin_) {
    for (engine::SceneObject* skinButton : SkinSelectionButtons_) {
        if (skinButton->name() != Skin_) continue;
        if (engine::Button* button = skinButton->GetComponent<engine::Button>()) button->SetInteractable(true);
        return;
    }
}

void SkinSelectionController_::ShowWornSkin() {
    shownWorn = DataController_::_selectedSkin_;
    for (std::size_t i = 0; i < SkinSelectionButtons_.size(); ++i) {
        if (!cards[i]) continue;
        const bool worn = SkinSelectionButtons_[i]->name() == shownWorn;
        cards[i]->SetSprite(worn && wornCard ? wornCard : cardSprites[i]);
    }
}
