#pragma once
// Puts the current language's word images onto the interface once, when the game scene starts,
// each resized to its sprite so words of different lengths keep their proportions.
#include <map>
#include <string>

#include "engine/core/Component.h"

namespace engine {
class Sprite;
}

class TranslationManager : public engine::Component {
    ENGINE_COMPONENT(TranslationManager)
public:
    std::string _spriteSheetName_;
    std::string _loadedSpriteSheetName_;
    std::map<std::string, const engine::Sprite*, std::less<>> _spriteSheet_;

    void OnStart() override;

private:
    bool ApplyTranslations();
};
