#pragma once
// Swaps the bird's sprites, frame by frame, for those of the selected skin's sheet.
#include <string>

#include "engine/core/Component.h"

class SkinController_ : public engine::Component {
    ENGINE_COMPONENT(SkinController_)
public:
    std::string _spriteSheetName_;

    // Wears and stores a skin the player owns; a skin not owned changes nothing.
    void SetSpriteSheetName_(const std::string& spriteSheetName_);
};
