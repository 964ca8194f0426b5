#pragma once
// The swipeable carousel where the player picks one of the skins they own: one button per skin,
// usable only for owned skins; a tap wears the skin at once. The card of the skin being worn is
// drawn highlighted.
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

private:
    void ShowWornSkin();

    // The card behind each button (its parent's image) and the card's own sprite.
    std::vector<engine::Image*> cards;
    std::vector<const engine::Sprite*> cardSprites;
    const engine::Sprite* wornCard = nullptr;
    std::string shownWorn;
};
