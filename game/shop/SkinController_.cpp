/*
 * Swaps the bird's current frame for the selected skin's frame of the same name, late in each
 * frame. SetSpriteSheetName_ only changes the wanted name and saves it; OnLateUpdate notices that
 * it differs from the loaded name and rebuilds the frame map. A frame the skin lacks is taken from
 * the default sheet, which is loaded once at start.
 */
#include "game/shop/SkinController_.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/assets/Resources.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "game/core/StoredComponents_.h"
#include "game/data/DataController_.h"

void SkinController_::OnStart() {
    _spriteSheetName_ = DataController_::_selectedSkin_;
    _loadedSpriteSheetName_ = DataController_::_selectedSkin_;
    _playerSpriteRenderer_ = StoredComponents_::Player_ ? StoredComponents_::Player_->GetComponent<engine::SpriteRenderer>() : nullptr;
    std::string defaultPath(kSkinPath);
    defaultPath += kDefaultSkin;
    defaultSheet = engine::Resources::Load<engine::SpriteSheet>(defaultPath);
    LoadSpriteSheet_();
}

// If the sheet cannot be loaded the map ends up empty and the default frames are used. The name is
// recorded as loaded even then, which keeps OnLateUpdate from trying again each frame.
void SkinController_::LoadSpriteSheet_() {
    std::map<std::string, const engine::Sprite*, std::less<>> sheet;
    std::string path(kSkinPath);
    path += _spriteSheetName_;
    if (const auto* loaded = engine::Resources::Load<engine::SpriteSheet>(path)) {
        for (const auto& sprite : loaded->sprites()) sheet.emplace(sprite->name(), sprite.get());
    }
    _spriteSheet_ = std::move(sheet);
    _loadedSpriteSheetName_ = _spriteSheetName_;
    // The reports belong to the previous sheet; clearing them lets the new one log its own missing
    // frames.
    reportedFrames.clear();
}

void SkinController_::OnLateUpdate() {
    if (_loadedSpriteSheetName_ != _spriteSheetName_) LoadSpriteSheet_();
    const engine::Sprite* shown = _playerSpriteRenderer_ ? _playerSpriteRenderer_->sprite() : nullptr;
    if (!shown) {
        ReportMissingFrame({});
        return;
    }
    // The lookup goes by name, so it also works when the renderer still shows a frame this method
    // set earlier, from this skin or the one worn before.
    const auto it = _spriteSheet_.find(std::string_view(shown->name()));
    if (it != _spriteSheet_.end()) {
        _playerSpriteRenderer_->SetSprite(it->second);
        return;
    }
    // Whatever sheet the frame came from, the default skin's frame of that name is what stays.
    if (defaultSheet) {
        if (const engine::Sprite* fallback = defaultSheet->Find(shown->name())) _playerSpriteRenderer_->SetSprite(fallback);
    }
    ReportMissingFrame(shown->name());
}

// An empty name stands for a renderer that is missing or has no sprite, and is remembered like any
// frame name, so it too is logged once per loaded sheet.
void SkinController_::ReportMissingFrame(std::string_view frameName) {
    if (std::find(reportedFrames.begin(), reportedFrames.end(), frameName) != reportedFrames.end()) return;
    reportedFrames.emplace_back(frameName);
    if (frameName.empty()) {
        engine::Log::Info(_loadedSpriteSheetName_ + ": the bird shows no frame to dress");
    } else {
        engine::Log::Info(_loadedSpriteSheetName_ + " has no frame " + std::string(frameName) + "; the default frame stays");
    }
}

void SkinController_::SetSpriteSheetName_(const std::string& spriteSheetName_) {
    if (!DataController_::IsSkinOwned(spriteSheetName_)) return;
    _spriteSheetName_ = spriteSheetName_;
    // Selecting comes before saving, so that the save includes the new choice.
    DataController_::SetSelectedSkin_(spriteSheetName_);
    DataController_::Save_();
}
