/*
 * Hands the game's component types to the engine's component registry, one explicit call per type.
 * RegisterGameComponents is the single entry point and goes through a small local template, so the
 * list below reads as plain type names. Nothing is registered merely by linking this code: the
 * function has to run before a scene or template that places one of these kinds is loaded. The
 * list keeps no state of its own, and a second call would pass the whole list to the registry
 * again.
 */
#include "game/GameComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "game/core/EntryC.h"
#include "game/core/EntryD.h"
#include "game/core/GameController_.h"
#include "game/core/StoredComponents_.h"
#include "game/data/CoinCountController_.h"
#include "game/data/CollectRewardsButtonScript.h"
#include "game/data/DailyRewardManager.h"
#include "game/data/DataController_.h"
#include "game/data/RemoteSettingsManager.h"
#include "game/data/TimeManager.h"
#include "game/enemies/ArrowSpawnerScript_.h"
#include "game/enemies/Arrow_.h"
#include "game/enemies/ArrowShooter.h"
#include "game/enemies/EnemyController2_.h"
#include "game/enemies/EnemyMovementScript_.h"
#include "game/enemies/EnemySpawner_.h"
#include "game/enemies/EnemyUpgradeScript_.h"
#include "game/enemies/LevelUpTextScript.h"
#include "game/enemies/ObjectPooler_.h"
#include "game/enemies/SpawnPointManager_.h"
#include "game/pickups/CoinSpawner_.h"
#include "game/pickups/Collectable_.h"
#include "game/pickups/EggButtonScript_.h"
#include "game/pickups/EggCountController_.h"
#include "game/pickups/EggSpawner_.h"
#include "game/pickups/EggToken_.h"
#include "game/pickups/Egg_.h"
#include "game/pickups/KillCountController_.h"
#include "game/pickups/LightningFunctions_.h"
#include "game/player/Barriers_.h"
#include "game/player/FlapAirScript_.h"
#include "game/player/MoveCameraScript_.h"
#include "game/player/PlayerColliderScriptLeft.h"
#include "game/player/PlayerColliderScriptRight.h"
#include "game/player/PlayerControls_.h"
#include "game/player/PlayerTeleporterScript_.h"
#include "game/scoring/AdContinueButtonScript_.h"
#include "game/scoring/CloseDoubleCoinsButtonScript.h"
#include "game/scoring/CoinContinueButtonScript_.h"
#include "game/scoring/ContinueCountDownTextHolderScript.h"
#include "game/scoring/DoubleCoinsButtonScript.h"
#include "game/scoring/ScoreController_.h"
#include "game/shop/ScrollingMenuFunctions_.h"
#include "game/shop/BirdReveal.h"
#include "game/shop/ShopController_.h"
#include "game/shop/SkinController_.h"
#include "game/shop/SkinPurchaseConfirmationCloseButtonScript_.h"
#include "game/shop/SkinSelectionController_.h"
#include "game/shop/TranslationManager.h"
#include "game/ui/AudioController_.h"
#include "game/ui/CloseConnectionWarningButtonScript_.h"
#include "game/ui/CloudController_.h"
#include "game/ui/ComfortSettingsPage.h"
#include "game/ui/CloudSpawner_.h"
#include "game/ui/CloudTeleporter_.h"
#include "game/ui/Clouds2_.h"
#include "game/ui/HomeButtonScript.h"
#include "game/ui/LoadingScript.h"
#include "game/ui/MusicPlayer.h"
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
#include "game/ui/SoundCues.h"
#include "game/ui/TutorialButtonScript_.h"
#include "game/ui/TutorialCloseButtonScript_.h"
#include "game/ui/TutorialController_.h"
#include "game/ui/UIController_.h"
#include "game/ui/VolumeControlsScript_.h"
#include "game/services/AdManager_.h"
#include "game/services/FeedbackButtonScript_.h"
#include "game/services/GoogleSignInButtonScript.h"
#include "game/services/InGameDialog.h"
#include "game/services/InGameNotice.h"
#include "game/services/LeaderboardButtonScript_.h"
#include "game/services/PrivacyButtonScript_.h"
#include "game/services/PrivacyConsentAgreeButtonScript_.h"
#include "game/services/PrivacyConsentDisagreeButtonScript_.h"
#include "game/services/PrivacyPolicyButtonScript_.h"

namespace game {

namespace {
// Takes no arguments, so the type has to be written out at each call. Only the type is passed on,
// and the registry has to learn whatever else it needs from T itself. A misspelt type or a
// forgotten include therefore stops the build instead of surfacing when a scene is loaded. The
// unnamed namespace keeps this short name from clashing with a Register elsewhere.
template <class T>
void Register() {
    engine::ComponentRegistry::Register<T>();
}
}  // namespace

// Every game kind, so scene and template files can place any of them and scene dumps name them.
void RegisterGameComponents() {
    // The calls follow the folders of the includes above, starting with game/core. A new component
    // needs both its include and a line here; with the include alone it compiles but is not
    // registered by this function.
    Register<EntryC>();
    Register<EntryD>();
    Register<GameController_>();
    Register<StoredComponents_>();
    // The types from game/data. The trailing underscore is part of a type's name where it appears,
    // so CoinCountController_ has one and TimeManager does not.
    Register<CoinCountController_>();
    Register<CollectRewardsButtonScript>();
    Register<DailyRewardManager>();
    Register<DataController_>();
    Register<RemoteSettingsManager>();
    Register<TimeManager>();
    // The types from game/enemies. Similar names are separate types: ArrowSpawnerScript_, Arrow_
    // and ArrowShooter each need their own line, and registering one does not cover the others.
    Register<ArrowSpawnerScript_>();
    Register<Arrow_>();
    Register<ArrowShooter>();
    Register<EnemyController2_>();
    Register<EnemyMovementScript_>();
    Register<EnemySpawner_>();
    Register<EnemyUpgradeScript_>();
    Register<LevelUpTextScript>();
    Register<ObjectPooler_>();
    Register<SpawnPointManager_>();
    // The types from game/pickups, where Egg_, EggToken_ and EggSpawner_ are likewise three
    // registrations.
    Register<CoinSpawner_>();
    Register<Collectable_>();
    Register<EggButtonScript_>();
    Register<EggCountController_>();
    Register<EggSpawner_>();
    Register<EggToken_>();
    Register<Egg_>();
    Register<KillCountController_>();
    Register<LightningFunctions_>();
    // The types from game/player. The left and right collider scripts are two types rather than
    // one with a setting, so removing either line drops only that side.
    Register<Barriers_>();
    Register<FlapAirScript_>();
    Register<MoveCameraScript_>();
    Register<PlayerColliderScriptLeft>();
    Register<PlayerColliderScriptRight>();
    Register<PlayerControls_>();
    Register<PlayerTeleporterScript_>();
    // The types from game/scoring.
    Register<AdContinueButtonScript_>();
    Register<CloseDoubleCoinsButtonScript>();
    Register<CoinContinueButtonScript_>();
    Register<ContinueCountDownTextHolderScript>();
    Register<DoubleCoinsButtonScript>();
    Register<ScoreController_>();
    // The types from game/shop. ShopController_ and BirdReveal stand in the opposite order to
    // their includes, so compare the two lists by name, not by position.
    Register<ScrollingMenuFunctions_>();
    Register<ShopController_>();
    Register<BirdReveal>();
    Register<SkinController_>();
    Register<SkinPurchaseConfirmationCloseButtonScript_>();
    Register<SkinSelectionController_>();
    Register<TranslationManager>();
    // The types from game/ui, the longest group. Opening and closing buttons are separate types
    // here, as with SettingsButtonScript_ and SettingsCloseButtonScript_, so a new pair needs two
    // lines.
    Register<AudioController_>();
    Register<CloseConnectionWarningButtonScript_>();
    Register<CloudController_>();
    Register<ComfortSettingsPage>();
    Register<CloudSpawner_>();
    Register<CloudTeleporter_>();
    Register<Clouds2_>();
    Register<HomeButtonScript>();
    Register<LoadingScript>();
    Register<MusicPlayer>();
    Register<PlayButtonScript_>();
    Register<PulseFunctions_>();
    Register<RestartButtonScript_>();
    Register<SceneTransitions_>();
    Register<SettingsButtonScript_>();
    Register<SettingsCloseButtonScript_>();
    Register<ShopButtonScript_>();
    Register<ShopCloseButtonScript_>();
    Register<SkinSelectionButtonScript_>();
    Register<SkinSelectionCloseButtonScript_>();
    Register<SoundCues>();
    Register<TutorialButtonScript_>();
    Register<TutorialCloseButtonScript_>();
    Register<TutorialController_>();
    Register<UIController_>();
    Register<VolumeControlsScript_>();
    // The types from game/services, the last group. The agree and disagree buttons of the privacy
    // consent are registered separately, as are PrivacyButtonScript_ and
    // PrivacyPolicyButtonScript_.
    Register<AdManager_>();
    Register<FeedbackButtonScript_>();
    Register<GoogleSignInButtonScript>();
    Register<InGameDialog>();
    Register<InGameNotice>();
    Register<LeaderboardButtonScript_>();
    Register<PrivacyButtonScript_>();
    Register<PrivacyConsentAgreeButtonScript_>();
    Register<PrivacyConsentDisagreeButtonScript_>();
    Register<PrivacyPolicyButtonScript_>();
}

}  // namespace game
