/*
 * Fills the registry's static fields when its component is created and empties them when it is
 * destroyed. OnCreate adds the game's own components to the registry's object, runs the scene and
 * resource lookups in list order, reports the empty ones and then builds the two Plus arrays from
 * the filled fields. Each phase expands the two lists of the header with small macros defined just
 * before use and undefined afterwards. The fields are shared by all registries, so OnDestroy
 * clears them only while current_ still names the registry being destroyed.
 */
#include "game/core/StoredComponents_.h"

#include <string>

#include "engine/anim/ParticleSystem.h"
#include "engine/base/Log.h"
#include "engine/assets/Resources.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/core/World.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/TextField.h"
#include "engine/ui/Toggle.h"
#include "game/core/GameController_.h"
#include "game/data/CoinCountController_.h"
#include "game/data/CollectRewardsButtonScript.h"
#include "game/data/DailyRewardManager.h"
#include "game/data/TimeManager.h"
#include "game/enemies/ArrowSpawnerScript_.h"
#include "game/enemies/EnemyMovementScript_.h"
#include "game/enemies/EnemySpawner_.h"
#include "game/enemies/EnemyUpgradeScript_.h"
#include "game/enemies/ObjectPooler_.h"
#include "game/enemies/SpawnPointManager_.h"
#include "game/pickups/CoinSpawner_.h"
#include "game/pickups/EggButtonScript_.h"
#include "game/pickups/EggCountController_.h"
#include "game/pickups/EggSpawner_.h"
#include "game/pickups/KillCountController_.h"
#include "game/pickups/LightningFunctions_.h"
#include "game/player/PlayerControls_.h"
#include "game/player/PlayerTeleporterScript_.h"
#include "game/scoring/AdContinueButtonScript_.h"
#include "game/scoring/CoinContinueButtonScript_.h"
#include "game/scoring/ContinueCountDownTextHolderScript.h"
#include "game/scoring/DoubleCoinsButtonScript.h"
#include "game/scoring/ScoreController_.h"
#include "game/services/AdManager_.h"
#include "game/services/FeedbackButtonScript_.h"
#include "game/services/GoogleSignInButtonScript.h"
#include "game/services/LeaderboardButtonScript_.h"
#include "game/services/PrivacyButtonScript_.h"
#include "game/services/PrivacyConsentAgreeButtonScript_.h"
#include "game/services/PrivacyConsentDisagreeButtonScript_.h"
#include "game/services/PrivacyPolicyButtonScript_.h"
#include "game/shop/ScrollingMenuFunctions_.h"
#include "game/shop/ShopController_.h"
#include "game/shop/SkinController_.h"
#include "game/shop/SkinPurchaseConfirmationCloseButtonScript_.h"
#include "game/shop/SkinSelectionController_.h"
#include "game/ui/AudioController_.h"
#include "game/ui/CloseConnectionWarningButtonScript_.h"
#include "game/ui/CloudController_.h"
#include "game/ui/CloudSpawner_.h"
#include "game/ui/HomeButtonScript.h"
#include "game/ui/PlayButtonScript_.h"
#include "game/ui/PulseFunctions_.h"
#include "game/ui/RestartButtonScript_.h"
#include "game/ui/SceneTransitions_.h"
#include "game/ui/SettingsButtonScript_.h"
#include "game/ui/SettingsCloseButtonScript_.h"
#include "game/ui/ShopButtonScript_.h"
#include "game/ui/ShopCloseButtonScript_.h"
#include "game/ui/SkinSelectionButtonScript_.h"
#include "game/ui/SkinSelectionCloseButtonScript_.h"
#include "game/ui/TutorialButtonScript_.h"
#include "game/ui/TutorialCloseButtonScript_.h"
#include "game/ui/TutorialController_.h"
#include "game/ui/UIController_.h"
#include "game/ui/VolumeControlsScript_.h"

#define STORED_COMPONENTS_DEFINE_ADDED(Component, Field) ::Component* StoredComponents_::Field = nullptr;
// Lookup is dropped here, so no search runs before OnCreate: each field starts as a null pointer
// and stays null until a registry fills it.
#define STORED_COMPONENTS_DEFINE(Type, Field, Lookup) Type* StoredComponents_::Field = nullptr;
#define STORED_COMPONENTS_NO_FIELD(Lookup)
STORED_COMPONENTS_ADDED(STORED_COMPONENTS_DEFINE_ADDED)
STORED_COMPONENTS_LOOKUPS(STORED_COMPONENTS_DEFINE, STORED_COMPONENTS_NO_FIELD, STORED_COMPONENTS_DEFINE)
#undef STORED_COMPONENTS_DEFINE_ADDED
#undef STORED_COMPONENTS_DEFINE

StoredComponents_* StoredComponents_::current_ = nullptr;
std::array<engine::TextField*, 5> StoredComponents_::GameOverScoreTextList_{};
std::array<engine::SceneObject*, 5> StoredComponents_::GameOverScoreImageList_{};

void StoredComponents_::OnDestroy() {
    // What this registry pointed at goes with its scene; nothing may reach it through a stale entry.
    if (current_ != this) return;
    current_ = nullptr;
    ForgetScene();
}

void StoredComponents_::ForgetScene() {
// The lists expand to assignments this time, so a field added to either list is emptied here
// without an edit to this method.
#define STORED_COMPONENTS_FORGET_ADDED(Component, Field) Field = nullptr;
#define STORED_COMPONENTS_FORGET(Type, Field, Lookup) Field = nullptr;
    STORED_COMPONENTS_ADDED(STORED_COMPONENTS_FORGET_ADDED)
    STORED_COMPONENTS_LOOKUPS(STORED_COMPONENTS_FORGET, STORED_COMPONENTS_NO_FIELD, STORED_COMPONENTS_FORGET)
#undef STORED_COMPONENTS_FORGET_ADDED
#undef STORED_COMPONENTS_FORGET
    GameOverScoreTextList_.fill(nullptr);
    GameOverScoreImageList_.fill(nullptr);
}

void StoredComponents_::OnCreate() {
    // Taken before the fields are written, so an older registry destroyed after this point no
    // longer matches current_ and leaves the new entries alone.
    current_ = this;
    // The 27 added components take positions 1 to 27 of the check list, which makes TimerText_
    // position 28. Swapping this call with the next would renumber every entry in the null report.
    AttachScriptsToThis_();
    setupComponents_();
    checkForNullObjects_();
    SetUpLists_();
}

engine::SceneObject* StoredComponents_::Find(const char* name) { return object().world().Find(name); }

template <class T>
T* StoredComponents_::Get(const char* name) {
    // Answers nullptr both when no object has the name and when the object lacks a T; the null
    // report reads the same in either case.
    return ComponentOf<T>(Find(name));
}

template <class T>
T* StoredComponents_::Single() {
    return object().world().FindComponent<T>();
}

template <class T>
T* StoredComponents_::Resource(const char* path) {
    return engine::Resources::Load<T>(path);
}

// Adds a component to an object the scene must have; a missing one is reported by the null check.
template <class T>
T* StoredComponents_::AddTo(engine::SceneObject* o) {
    return o ? o->AddComponent<T>() : nullptr;
}

template <class T>
T* StoredComponents_::ComponentOf(engine::SceneObject* o) {
    return o ? o->GetComponent<T>() : nullptr;
}

engine::SceneObject* StoredComponents_::ObjectOf(engine::Component* c) { return c ? &c->object() : nullptr; }

engine::SceneObject* StoredComponents_::FirstChildOf(engine::SceneObject* o) {
    // The count is tested before GetChild(0), so a Player_ without children gives nullptr and only
    // the teleporter's entry, position 41, is reported.
    return o && o->transform().childCount() > 0 ? &o->transform().GetChild(0)->object() : nullptr;
}

const engine::Sprite* StoredComponents_::SettingsSprite(std::size_t index) {
    const engine::SpriteSheet* sheet = engine::Resources::Load<engine::SpriteSheet>("Art/UI/Settings");
    return sheet ? sheet->at(index) : nullptr;
}

void StoredComponents_::AttachScriptsToThis_() {
    engine::SceneObject& self = object();
// Field is turned into text by the # operator, so the name in the report is the field's own, such
// as AdManagerScript_.
#define STORED_COMPONENTS_ATTACH(Component, Field) Field = Note(self.AddComponent<::Component>(), #Field);
    STORED_COMPONENTS_ADDED(STORED_COMPONENTS_ATTACH)
#undef STORED_COMPONENTS_ATTACH
}

void StoredComponents_::setupComponents_() {
#define STORED_COMPONENTS_FILL(Type, Field, Lookup) Field = Note(Lookup, #Field);
// With no field to name, the text of the lookup serves as the entry's name: position 51 reads
// AddTo<::RestartButtonScript_>(RestartButton_). A missing restart button therefore shows up
// twice, at 50 for the object and at 51 for its script.
#define STORED_COMPONENTS_NOTE(Lookup) Note(Lookup, #Lookup);
// Stores without calling Note, so an empty toggle sprite is not logged and the positions of the
// other entries do not depend on it.
#define STORED_COMPONENTS_FILL_QUIETLY(Type, Field, Lookup) Field = Lookup;
    STORED_COMPONENTS_LOOKUPS(STORED_COMPONENTS_FILL, STORED_COMPONENTS_NOTE, STORED_COMPONENTS_FILL_QUIETLY)
#undef STORED_COMPONENTS_FILL
#undef STORED_COMPONENTS_NOTE
#undef STORED_COMPONENTS_FILL_QUIETLY
}
#undef STORED_COMPONENTS_NO_FIELD
void StoredComponents_::checkForNullObjects_() {
    for (std::size_t i = 0; i < _gameObjectList_.size(); ++i) {
        if (_gameObjectList_[i]) continue;
        // Positions count from 1 while the vectors count from 0. If Player_ is missing, i is 38
        // and the log names entry 39, followed by 40 and 41 for the two scripts that hang on it.
        const std::string position = std::to_string(i + 1);
        engine::Log::Error("THIS OBJECT REFERENCE IS NULL: " + position);
        engine::Log::Error("Registry entry " + position + " is " + entryNames_[i]);
    }
}

void StoredComponents_::SetUpLists_() {
    // Copies the pointers as they are now, so this must follow setupComponents_; a text the scene
    // lacks leaves nullptr in its slot.
    GameOverScoreTextList_ = {Plus10Text_, Plus20Text_, Plus30Text_, Plus40Text_, Plus50Text_};
    GameOverScoreImageList_ = {Plus10Iamge_, Plus20Iamge_, Plus30Iamge_, Plus40Iamge_, Plus50Iamge_};
}
