/*
 * Loads the sprite sheet named after the stored language, indexes its sprites by name and puts
 * them on the interface's images. Targets come from the object registry, from lookups by name and
 * from one tag. The work stops at the first target that cannot be translated, and a single log
 * line reports it.
 */
#include "game/shop/TranslationManager.h"

#include <string_view>
#include <vector>

#include "engine/base/Log.h"
#include "engine/assets/Resources.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/core/StoredComponents_.h"
#include "game/data/DataController_.h"

using S = StoredComponents_;

void TranslationManager::OnStart() {
    _spriteSheetName_ = DataController_::_language;
    _loadedSpriteSheetName_ = DataController_::_language;
    _spriteSheet_.clear();
    // The language is the last part of the path, so its stored value must match a sheet's name. If
    // no sheet loads, the map stays empty and the first target already fails.
    if (const auto* sheet = engine::Resources::Load<engine::SpriteSheet>("Art/UI/Translations/" + _spriteSheetName_)) {
        for (const auto& sprite : sheet->sprites()) _spriteSheet_.emplace(sprite->name(), sprite.get());
    }
    _loadedSpriteSheetName_ = _spriteSheetName_;
    if (!ApplyTranslations()) engine::Log::Info("Fix translation");
}

// Returns false at the first failure: images set before it keep their translation, those after it
// are left untouched. The order of the targets therefore decides what a missing object or sprite
// leaves undone.
bool TranslationManager::ApplyTranslations() {
    // Checks sprite, image and rectangle before changing anything, so a target is either both
    // redrawn and resized or left as it was.
    auto apply = [this](engine::SceneObject* target, std::string_view spriteName) {
        auto it = _spriteSheet_.find(spriteName);
        if (!target || it == _spriteSheet_.end()) return false;
        engine::Image* image = target->GetComponent<engine::Image>();
        engine::RectTransform* rect = engine::RectTransform::Of(*target);
        if (!image || !rect) return false;
        image->SetSprite(it->second);
        rect->SetSize({static_cast<float>(it->second->rect().w), static_cast<float>(it->second->rect().h)});
        return true;
    };
    engine::World& world = object().world();
    const std::pair<engine::SceneObject*, const char*> registryRows[] = {
        {S::PlayButton_, "PlayButton"},
        {S::ShopButton_, "ShopButton"},
        {S::SettingsButton_, "SettingsButton"},
        {S::FeedBackButton_, "FeedbackButton"},
        {S::PrivacyConsentAgreeButton_, "PrivacyYesButton"},
        {S::PrivacyConsentDisagreeButton_, "PrivacyNoButton"},
        {S::PrivacyPolicyButton_, "PrivacyButton"},
    };
    for (const auto& [target, sprite] : registryRows) {
        if (!apply(target, sprite)) return false;
    }
    if (!apply(world.Find("ContinueTextImage"), "ContinueTitle")) return false;
    if (!apply(world.Find("GameOverTitle"), "GameOverTitle")) return false;
    if (!apply(world.Find("GoldStoreTitle"), "GoldTitle")) return false;
    // Several titles may carry this tag and share one sprite; finding none counts as success,
    // unlike a missing named object.
    for (engine::SceneObject* title : world.FindAllWithTag("SkinStoreTitle")) {
        if (!apply(title, "SkinsTitle")) return false;
    }
    if (!apply(world.Find("HighScoreImage"), "BestScoreImage")) return false;
    if (!apply(world.Find("GameOverScoreImage"), "ScoreImage")) return false;
    // The settings title reuses the sprite of the settings button, so the sheet needs no separate
    // one.
    return apply(world.Find("SettingsTitle"), "SettingsButton");
}
