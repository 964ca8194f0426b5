/*
 * Takes a skin from its shop button to being bought and worn. Start-up fills the price list, then
 * sets up each button by its object's name, which also serves as the key for price, ownership and
 * sprite sheet. A tap fills the confirmation panel and binds its buy button to that item; buying
 * checks the coins, records the skin as owned, unlocks it in the carousel and puts it on. The
 * price list has to exist before the buttons are set up, because a button whose skin has no price
 * is switched off.
 */
#include "game/shop/ShopController_.h"

#include "engine/anim/Animator.h"
#include "engine/base/Log.h"
#include "engine/assets/Resources.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextField.h"
#include "game/core/StoredComponents_.h"
#include "game/data/DataController_.h"
#include "game/services/InGameDialog.h"
#include "game/shop/BirdReveal.h"
#include "game/shop/SkinController_.h"
#include "game/shop/SkinSelectionController_.h"
#include "game/ui/AudioController_.h"
#include "game/ui/InterfaceParts.h"
#include "game/ui/UIController_.h"
#include "platform/Services.h"

namespace {

using S = StoredComponents_;

// Does nothing while no audio controller is registered, so callers need no check of their own.
void Play(const engine::AudioClip* clip, float volume) {
    if (S::AudioController_) S::AudioController_->PlayAudio_(clip, volume);
}

// Shows a sprite on an object's image at the sprite's own size.
void ShowAtNativeSize(engine::SceneObject* target, const engine::Sprite* sprite) {
    engine::Image* image = target ? target->GetComponent<engine::Image>() : nullptr;
    if (!image) return;
    image->SetSprite(sprite);
    // With no sprite the image is switched off rather than left on with nothing to show; the size
    // is then left as it was.
    image->SetEnabled(sprite != nullptr);
    engine::RectTransform* rect = engine::RectTransform::Of(*target);
    if (rect && sprite) rect->SetSize({static_cast<float>(sprite->rect().w), static_cast<float>(sprite->rect().h)});
}

// An owned skin's shop button: nothing left to buy.
void ShowAsPurchased(engine::Button& button) {
    button.SetInteractable(false);
    if (engine::Image* image = button.object().GetComponent<engine::Image>()) image->SetSprite(S::SkinPurchasedSprite);
}

using interface_parts::FindBelow;

// Compares names only, so a listed skin passes whether or not the player has it; ownership is
// asked separately through IsSkinOwned.
bool IsListedSkin(std::string_view name) {
    for (const auto& entry : DataController_::_purchasedSkins_) {
        if (entry.first == name) return true;
    }
    return false;
}

}  // namespace

void ShopController_::OnStart() {
    _shopCanvasObject_ = S::ShopCanvas_ ? &S::ShopCanvas_->object() : nullptr;
    _shopScrollingPanel_ = std::make_unique<ScrollingMenu_>(_shopCanvasObject_);
    // Must run before SetUpShopItemSkinsButtons_: with an empty list PriceOf finds nothing, and
    // each listed skin still unowned would lose its click handler.
    SetUpShopItemSkins_();
    SetUpShopItemSkinsButtons_();
    SetUpPremiumSkinButtons();
    if (S::UIController_) S::UIController_->CloseSkinPurchaseConfirmationScreen_();
}

void ShopController_::OnUpdate() {
    if (!_shopScrollingPanel_) return;
    _shopScrollingPanel_->ProcessPlayerDragging_();
    const UIController_* ui = S::UIController_;
    // An open dialog or the purchase confirmation lies over the shop, so keys and wheel must not
    // turn the pages beneath it. Dragging is still processed in those frames.
    _shopScrollingPanel_->TurnPageFromKeys(!InGameDialog::Current() && !(ui && ui->_isSkinConfirmationActive));
}

void ShopController_::ResetShopPanelPosition_() {
    if (_shopScrollingPanel_) _shopScrollingPanel_->ResetPanelPosition_();
}

// Returns a pointer into _skinItemList_, so it holds only until that list is next changed. Callers
// use the null result to tell "not for sale" from a price.
const int* ShopController_::PriceOf(std::string_view skin) const {
    for (const auto& [name, price] : _skinItemList_) {
        if (name == skin) return &price;
    }
    return nullptr;
}

void ShopController_::SetUpShopItemSkins_() {
    // Assigning the whole list replaces earlier entries instead of adding to them, and ends the
    // validity of pointers handed out by PriceOf.
    _skinItemList_ = {
        {"NudeBirdSpriteSheet", 100},     {"AviatorBirdSpriteSheet", 100}, {"SirBirdSpriteSheet", 300},
        {"GradBirdSpriteSheet", 300},     {"NinjaBirdSpriteSheet", 500},   {"ArmyBirdSpriteSheet", 500},
        {"PrincessBirdSpriteSheet", 700}, {"PirateBirdSpriteSheet", 700},  {"PunkBirdSpriteSheet", 900},
        {"WizardBirdSpriteSheet", 900},
    };
}

void ShopController_::SetUpShopItemSkinsButtons_() {
    for (engine::SceneObject* item : object().world().FindAllWithTag("ShopItemButton")) {
        engine::Button* button = item->GetComponent<engine::Button>();
        if (!button) continue;
        const std::string& name = item->name();
        if (!IsListedSkin(name)) {
            // The store could not record it as owned: selling it would take the coins for nothing.
            engine::Log::Error("Add " + name + " skin to datacontroller skin list!");
            button->SetInteractable(false);
            continue;
        }
        // Ownership is tested before the price, so an owned skin shows as purchased even if it has
        // no price, and no error is logged for it.
        if (DataController_::IsSkinOwned(name)) {
            ShowAsPurchased(*button);
        } else if (!PriceOf(name)) {
            engine::Log::Error(name + " has a shop button but no price; it is not sold");
            button->SetInteractable(false);
        } else {
            // The tap only opens the confirmation; coins are spent in PurchaseItem_. The handler
            // holds this controller and the button by plain pointer, so both must exist for as
            // long as it can be called.
            button->onClick().AddListener([this, button] { SetUpSkinConfirmationButtonListener_(button); });
        }
    }
}

void ShopController_::SetUpPremiumSkinButtons() {
    if (!_shopCanvasObject_) return;
    for (std::string_view skin : kPremiumSkins) {
        // Premium skins are found by object name below the shop canvas, not by tag, and a card
        // missing from the layout is skipped.
        engine::SceneObject* item = FindBelow(_shopCanvasObject_->transform(), skin);
        engine::Button* button = item ? item->GetComponent<engine::Button>() : nullptr;
        if (!button) continue;
        ShowAsPurchased(*button);
        if (engine::TextField* text = item->GetComponentInChildren<engine::TextField>(true)) text->SetText("");
        // Every player owns them: a price on the card would ask for money that buys nothing.
        engine::Transform* card = item->transform().parent();
        // The search starts at the button's parent, since the price text need not be inside the
        // button itself.
        if (engine::SceneObject* price = card ? FindBelow(*card, "PremiumPrice") : nullptr) {
            if (engine::TextField* text = price->GetComponent<engine::TextField>()) text->SetText("");
        }
    }
}

// Runs on each tap of a skin that is for sale. It loads the picture from the skin's name:
// "NinjaBirdSpriteSheet" gives "Art/Skins/NinjaBirdSpriteSheet", whose RightIdle frame is shown.
// If that frame is missing the panel still opens, without a picture.
void ShopController_::SetUpSkinConfirmationButtonListener_(engine::Button* itemButton_) {
    Play(S::ButtonClickSound_, 1.0f);
    const std::string& skin = itemButton_->object().name();
    std::string path(SkinController_::kSkinPath);
    path += skin;
    const engine::SpriteSheet* sheet = engine::Resources::Load<engine::SpriteSheet>(path);
    const engine::Sprite* picture = sheet ? sheet->Find("RightIdle") : nullptr;
    if (!picture) engine::Log::Error(path + " has no RightIdle frame to show in the purchase confirmation");
    ShowAtNativeSize(S::SkinPurchaseConfirmationSkinImage_, picture);

    const engine::Image* itemImage = itemButton_->object().GetComponent<engine::Image>();
    // The buy button takes over the sprite of the tapped shop button, so the panel repeats what
    // the card showed.
    ShowAtNativeSize(S::SkinPurcahseConfirmationButton_, itemImage ? itemImage->sprite() : nullptr);
    if (engine::Button* buy = S::SkinPurcahseConfirmationButton_ ? S::SkinPurcahseConfirmationButton_->GetComponent<engine::Button>() : nullptr) {
        // The one buy button serves each item in turn. Without clearing it, tapping the ninja
        // skin, closing the panel and tapping the pirate skin would leave both handlers in place,
        // and one press would try to buy both, for 500 and 700 coins.
        buy->onClick().RemoveAllListeners();
        buy->onClick().AddListener([this, itemButton_] { PurchaseItem_(itemButton_); });
    }
    if (S::UIController_) S::UIController_->ActivateSkinPurchaseConfirmationScreen_();
}

void ShopController_::PurchaseItem_(engine::Button* itemButton_) {
    // Copies the name, as the string is handed on to several other controllers below.
    const std::string skin = itemButton_->object().name();
    const int* price = PriceOf(skin);
    if (!price) return;
    // Having exactly the price is enough: 500 coins buy a 500-coin skin, 499 do not. A refusal
    // plays the animation and sound, changes no data and leaves the panel open.
    if (DataController_::_playerCoins_ < *price) {
        if (engine::Animator* a = S::SkinPurchaseConfirmationImage_ ? S::SkinPurchaseConfirmationImage_->GetComponent<engine::Animator>() : nullptr) {
            a->SetTrigger("NotEnoughCoins");
        }
        Play(S::NotEnoughCoinsSound_, 0.8f);
        return;
    }
    // Switches the shop button off at once, so the same card cannot open another purchase.
    ShowAsPurchased(*itemButton_);
    DataController_::PurchaseItemWithCoins_(*price);
    DataController_::AddSkinToPurchasedSkins_(skin);
    if (S::SkinSelectionController_) S::SkinSelectionController_->ActivatePurchasedSkinButton_(skin);
    if (S::AudioController_) S::AudioController_->PlayAudio_(S::PurchaseSound_, 0.7f);
    if (!S::SkinSelectionController_ || !S::AudioController_) engine::Log::Error("Add skin to datacontroller skin list!");
    // Has to come after AddSkinToPurchasedSkins_, because SetSpriteSheetName_ ignores a skin that
    // is not owned. It also saves the game data once the skin is selected.
    if (S::SkinControllerScript_) S::SkinControllerScript_->SetSpriteSheetName_(skin);
    if (S::UIController_) S::UIController_->CloseSkinPurchaseConfirmationScreen_();
    BirdReveal::Show(skin);
    if (platform::Analytics* analytics = platform::Services::Current().analytics) analytics->LogEvent("PurchasedSkin" + skin, {});
}
