/*
 * Runs the skin carousel: a tap on an owned skin's button passes its object name to the skin
 * controller, which wears and saves it. The highlight follows the selected skin in the data store,
 * not the tap, so a skin put on by the shop is marked too. Buttons, cards and card sprites are
 * kept in parallel lists filled at start, and the hints for locked skins are written on the first
 * update.
 */
#include "game/shop/SkinSelectionController_.h"

#include "engine/assets/Resources.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "game/core/StoredComponents_.h"
#include "game/data/DailyRewardManager.h"
#include "game/data/DataController_.h"
#include "game/services/InGameDialog.h"
#include "game/shop/ShopController_.h"
#include "game/shop/SkinController_.h"
#include "game/ui/InterfaceParts.h"
#include "game/ui/MenuButton.h"

using S = StoredComponents_;

void SkinSelectionController_::OnStart() {
    _skinSelectionCanvasObject_ = S::SkinSelectionCanvas_ ? &S::SkinSelectionCanvas_->object() : nullptr;
    _skinSelectionScrollingPanel_ = std::make_unique<ScrollingMenu_>(_skinSelectionCanvasObject_);
    SkinSelectionButtons_ = object().world().FindAllWithTag("SkinSelectionButton");
    for (engine::SceneObject* skinButton : SkinSelectionButtons_) {
        engine::Transform* slot = skinButton->transform().parent();
        engine::Image* card = slot ? slot->object().GetComponent<engine::Image>() : nullptr;
        // Added before the button check, and as null when there is no card, so that index i means
        // the same skin in SkinSelectionButtons_, cards and cardSprites. ShowWornSkin relies on
        // this.
        cards.push_back(card);
        cardSprites.push_back(card ? card->sprite() : nullptr);

        engine::Button* button = skinButton->GetComponent<engine::Button>();
        if (!button) continue;
        const std::string name = skinButton->name();
        button->onClick().AddListener([name] {
            if (S::SkinControllerScript_) S::SkinControllerScript_->SetSpriteSheetName_(name);
        });
        button->onClick().AddListener([] { menu_button::PlayClickSound(); });
        // The handlers are attached to locked skins as well, so ActivatePurchasedSkinButton_ only
        // has to make the button interactable.
        if (!DataController_::IsSkinOwned(name)) button->SetInteractable(false);
    }
    if (const auto* shop = engine::Resources::Load<engine::SpriteSheet>("Art/UI/Shop")) wornCard = shop->Find("SkinWornCard");
    ShowWornSkin();
}

void SkinSelectionController_::OnUpdate() {
    // The shop fills its prices on its own first frame, which may come after this one's.
    if (!hintsWritten) WriteHints();
    if (_skinSelectionScrollingPanel_) {
        _skinSelectionScrollingPanel_->ProcessPlayerDragging_();
        _skinSelectionScrollingPanel_->TurnPageFromKeys(!InGameDialog::Current());
    }
    // Comparing names each frame catches a change from any source without the carousel being told,
    // and the cards are redrawn only when the name differs.
    if (shownWorn != DataController_::_selectedSkin_) ShowWornSkin();
}

// Called by the shop after a purchase. It unlocks the first button with this name and hides the
// matching hint; an unknown name changes nothing.
void SkinSelectionController_::ActivatePurchasedSkinButton_(const std::string& Skin_) {
    for (engine::SceneObject* skinButton : SkinSelectionButtons_) {
        if (skinButton->name() != Skin_) continue;
        if (engine::Button* button = skinButton->GetComponent<engine::Button>()) button->SetInteractable(true);
        break;
    }
    for (engine::SceneObject* hint : hints) {
        if (hint->name() == "HowToWin" + Skin_) hint->SetActive(false);
    }
}

// The daily reward is tested first, so it wins over a shop price. Otherwise a skin priced at 500
// gives "SHOP 500", and one without a price, or with no shop registered, gives an empty string.
std::string SkinSelectionController_::HowToWin(const std::string& skin) {
    if (skin == DailyRewardManager::kRewardSkin) return "DAY 5 REWARD";
    const ShopController_* shop = StoredComponents_::ShopControllerScript_;
    const int* price = shop ? shop->PriceOf(skin) : nullptr;
    return price ? "SHOP " + std::to_string(*price) : std::string();
}

void SkinSelectionController_::WriteHints() {
    // Set before the work, so the hints are written once even if no skin needs one.
    hintsWritten = true;
    for (engine::SceneObject* skinButton : SkinSelectionButtons_) {
        engine::Transform* slot = skinButton->transform().parent();
        const std::string& name = skinButton->name();
        const std::string line = HowToWin(name);
        if (!slot || DataController_::IsSkinOwned(name) || line.empty()) continue;
        // Under the bird, inside the card.
        engine::SceneObject* hint = interface_parts::Element(object().world(), ("HowToWin" + name).c_str(), *slot, {0, -128}, {250, 48});
        interface_parts::Caption(object().world(), hint->transform(), line, 26, {0, 0}, {250, 48});
        hints.push_back(hint);
    }
}

void SkinSelectionController_::ShowWornSkin() {
    shownWorn = DataController_::_selectedSkin_;
    for (std::size_t i = 0; i < SkinSelectionButtons_.size(); ++i) {
        if (!cards[i]) continue;
        const bool worn = SkinSelectionButtons_[i]->name() == shownWorn;
        // Each card is set on every pass, which also gives the previously worn card its own sprite
        // back. If the highlight sprite was not found, the worn card keeps its normal look.
        cards[i]->SetSprite(worn && wornCard ? wornCard : cardSprites[i]);
    }
}
