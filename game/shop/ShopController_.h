#pragma once
// The coin shop: skin prices, the skin buttons on the shop's swiped pages and the purchase
// confirmation. A skin bought here is saved and worn at once.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "game/shop/ScrollingMenu_.h"

namespace engine {
class Button;
class SceneObject;
}  // namespace engine

class ShopController_ : public engine::Component {
    ENGINE_COMPONENT(ShopController_)
public:
    // The two skins shown on premium cards: owned from the start, never sold for coins.
    static constexpr std::string_view kPremiumSkins[] = {"KingBirdSpriteSheet", "DoctorBirdSpriteSheet"};

    engine::SceneObject* _shopCanvasObject_ = nullptr;
    std::unique_ptr<ScrollingMenu_> _shopScrollingPanel_;
    // Price in coins per skin name, in the order the shop lists them.
    std::vector<std::pair<std::string, int>> _skinItemList_;

    // The shop's pages glide back to the first one.
    void ResetShopPanelPosition_();
    // The price of a skin sold for coins; nullptr for one that is not.
    const int* PriceOf(std::string_view skin) const;

    void OnStart() override;
    void OnUpdate() override;

private:
    void SetUpShopItemSkins_();
    void SetUpShopItemSkinsButtons_();
    void SetUpPremiumSkinButtons();
    void SetUpSkinConfirmationButtonListener_(engine::Button* itemButton_);
    void PurchaseItem_(engine::Button* itemButton_);
};
