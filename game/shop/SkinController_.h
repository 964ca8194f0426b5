#pragma once
// Dresses the bird in the selected skin. The bird's animations use the default skin's frames; after
// the animation has set a frame, the frame of the same name from the selected skin's sheet takes its
// place, so changing the skin changes one name and no animation exists per skin.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"

namespace engine {
class Sprite;
class SpriteSheet;
class SpriteRenderer;
}  // namespace engine

class SkinController_ : public engine::Component {
    ENGINE_COMPONENT(SkinController_)
public:
    static constexpr std::string_view kSkinPath = "Art/Skins/";
    static constexpr std::string_view kDefaultSkin = "DefaultBirdSpriteSheet";

    std::string _spriteSheetName_;
    std::string _loadedSpriteSheetName_;
    engine::SpriteRenderer* _playerSpriteRenderer_ = nullptr;
    std::map<std::string, const engine::Sprite*, std::less<>> _spriteSheet_;

    // Wears a skin the player owns and saves the choice; a skin not owned changes nothing.
    void SetSpriteSheetName_(const std::string& spriteSheetName_);

    void OnStart() override;
    void OnLateUpdate() override;

private:
    void LoadSpriteSheet_();
    // One line per frame name the loaded sheet lacks (or once for a renderer without a sprite),
    // not one a frame: the default frame simply stays.
    void ReportMissingFrame(std::string_view frameName);

    const engine::SpriteSheet* defaultSheet = nullptr;
    std::vector<std::string> reportedFrames;
};
