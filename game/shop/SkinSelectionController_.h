#pragma once
// The swipeable carousel where the player picks one of the skins they own: one button per skin,
// usable only for owned skins; a tap wears the skin at once. The card of the skin being worn is
// drawn highlighted, and a locked skin's card says how it is won (its price in the shop, or the
// daily reward).
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "game/shop/ScrollingMenu_.h"

namespace engine {
class Image;
class SceneObject;
class Sprite;
}  // namespace engine

class SkinSelectionController_ : public engine::Component {
    ENGINE_COMPONENT(SkinSelectionController_)
public:
    engine::SceneObject* _skinSelectionCanvasObject_ = nullptr;
    std::unique_ptr<ScrollingMenu_> _skinSelectionScrollingPanel_;
    std::vector<engine::SceneObject*> SkinSelectionButtons_;

    // A newly owned skin's button becomes usable.
    void ActivatePurchasedSkinButton_(const std::string& Skin_);

    void OnStart() override;
    void OnUpdate() override;

    // What the card of a locked skin says, empty when nothing wins it.
    static std::string HowToWin(const std::string& skin);

private:
    void ShowWornSkin();
    void WriteHints();

    // The card behind each button (its parent's image) and the card's own sprite.
    std::vector<engine::Image*> cards;
    std::vector<const engine::Sprite*> cardSprites;
    const engine::Sprite* wornCard = nullptr;
    std::string shownWorn;
    // One per button: the line under a locked skin, hidden once it is owned.
    std::vector<engine::SceneObject*> hints;
    bool hintsWritten = false;
};
