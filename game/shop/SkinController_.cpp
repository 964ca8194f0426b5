#include "game/shop/SkinController_.h"

#include "game/data/DataController_.h"

void SkinController_::SetSpriteSheetName_(const std::string& spriteSheetName_) {
    if (!DataController_::IsSkinOwned_(spriteSheetName_)) return;
    _spriteSheetName_ = spriteSheetName_;
    DataController_::SetSelectedSkin_(spriteSheetName_);
    DataController_::Save_();
}
