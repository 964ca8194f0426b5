#pragma once
// The scene registry: built once per load of the game scene, it adds the game's components, finds
// every named object, text, canvas, template, sound and sprite, and keeps them in static fields so
// no other component has to search the scene.
#include <array>
#include <vector>

#include "engine/core/Component.h"

namespace engine {
class SceneObject;
class TextField;
class Canvas;
class ParticleSystem;
class Template;
class AudioClip;
class Sprite;
class Toggle;
}  // namespace engine

class AdManager_;
class EnemySpawner_;
class CloudSpawner_;
class EggSpawner_;
class EggCountController_;
class KillCountController_;
class CoinCountController_;
class UIController_;
class EnemyMovementScript_;
class ArrowSpawnerScript_;
class EnemyUpgradeScript_;
class AudioController_;
class ScoreController_;
class TutorialController_;
class ShopController_;
class ScrollingMenuFunctions_;
class SkinSelectionController_;
class PulseFunctions_;
class VolumeControlsScript_;
class LightningFunctions_;
class CloudController_;
class SkinController_;
class CoinSpawner_;
class ObjectPooler_;
class SpawnPointManager_;
class TimeManager;
class DailyRewardManager;
class PlayerControls_;
class PlayerTeleporterScript_;
class EggButtonScript_;
class PlayButtonScript_;
class AdContinueButtonScript_;
class CoinContinueButtonScript_;
class GameController_;
class SceneTransitions_;

class StoredComponents_ : public engine::Component {
    ENGINE_COMPONENT(StoredComponents_)
public:
    static constexpr float BackGroundWidth_ = 19.2f;
    static constexpr float BackgroundDistanceFromCenterToEdge_ = 9.6f;
    static constexpr float ButtonClickDelay = 0.2f;

    // Every reference looked up or created, in lookup order, empty ones included.
    std::vector<const void*> _gameObjectList_;

    // Components added to the registry's own object.
    static ::AdManager_* AdManagerScript_;
    static ::EnemySpawner_* EnemySpawnerScript_;
    static ::CloudSpawner_* CloudSpawnerScript_;
    static ::EggSpawner_* EggSpawnerScript_;
    static ::EggCountController_* EggCountController_;
    static ::KillCountController_* KillCountController_;
    static ::CoinCountController_* coinCountController_;
    static ::UIController_* UIController_;
    static ::EnemyMovementScript_* EnemyMovementScript_;
    static ::ArrowSpawnerScript_* ArrowSpawnerScript_;
    static ::EnemyUpgradeScript_* EnemyUpgradeScript_;
    static ::AudioController_* AudioController_;
    static ::ScoreController_* ScoreControllerScript_;
    static ::TutorialController_* TutorialControllerScript_;
    static ::ShopController_* ShopControllerScript_;
    static ::ScrollingMenuFunctions_* ScrollingMenuFuctions_;
    static ::SkinSelectionController_* SkinSelectionController_;
    static ::PulseFunctions_* PulseFunctions_;
    static ::VolumeControlsScript_* VolumeControlsScript_;
    static ::LightningFunctions_* LightningFunctionsScript_;
    static ::CloudController_* CloudControllerScript_;
    static ::SkinController_* SkinControllerScript_;
    static ::CoinSpawner_* CoinSpawnerScript_;
    static ::ObjectPooler_* ObjectPooler_;
    static ::SpawnPointManager_* SpawnPointManager_;
    static ::TimeManager* TimeManagerScript;
    static ::DailyRewardManager* DailyRewardManagerScript;

    // Text fields.
    static engine::TextField* TimerText_;
    static engine::TextField* HighScoreText_;
    static engine::TextField* GameOverScoreText_;
    static engine::TextField* EggCountText_;
    static engine::TextField* CoinCountText_;
    static engine::TextField* GameOverTimeText_;
    static engine::TextField* Plus10Text_;
    static engine::TextField* Plus20Text_;
    static engine::TextField* Plus30Text_;
    static engine::TextField* Plus40Text_;
    static engine::TextField* Plus50Text_;

    // The bird.
    static engine::SceneObject* Player_;
    static ::PlayerControls_* PlayerControlsScript_;
    static ::PlayerTeleporterScript_* PlayerTeleporterScript_;

    // Buttons and the components added to them.
    static engine::SceneObject* EggButton_;
    static ::EggButtonScript_* EggButtonScript_;
    static engine::SceneObject* PlayButton_;
    static ::PlayButtonScript_* PlayButtonScript_;
    static engine::SceneObject* ContinueButtonAd_;
    static ::AdContinueButtonScript_* AdContinueButtonScript_;
    static engine::SceneObject* ContinueButtonCoin_;
    static ::CoinContinueButtonScript_* CoinContinueButtonScript_;
    static engine::SceneObject* RestartButton_;
    static engine::SceneObject* HomeButton_;
    static engine::SceneObject* TutorialButton_;
    static engine::SceneObject* CloseTutorialButton_;
    static engine::SceneObject* ShopButton_;
    static engine::SceneObject* CloseShopButton_;
    static engine::SceneObject* SettingsButton_;
    static engine::SceneObject* CloseSettingsButton_;
    static engine::SceneObject* SkinSelectionButton_;
    static engine::SceneObject* CloseSkinSelectionButton_;
    static engine::SceneObject* LeaderboardButton_;
    static engine::SceneObject* CloseConnectionWarningButton_;

    // Settings toggles.
    static engine::Toggle* SfxToggle_;
    static engine::Toggle* MusicToggle_;

    // Privacy and feedback buttons.
    static engine::SceneObject* PrivacyConsentAgreeButton_;
    static engine::SceneObject* PrivacyConsentDisagreeButton_;
    static engine::SceneObject* PrivacyPolicyButton_;
    static engine::SceneObject* PrivacyButton_;
    static engine::SceneObject* FeedBackButton_;

    // Object templates ("Prefabs/<name>"), the pools' sources.
    static const engine::Template* ArrowPrefab;
    static const engine::Template* EggTokenHolderPrefab;
    static const engine::Template* LightningEggTokenPrefab;
    static const engine::Template* EggPrefab;
    static const engine::Template* AirFlapAnimationObjectPrefab;
    static const engine::Template* AirArrowAnimationObjectPrefab;
    static const engine::Template* CoinPrefab;
    static const engine::Template* GameOverCoinPrefab;
    static const engine::Template* KillStreak1Prefab;
    static const engine::Template* KillStreak2Prefab;
    static const engine::Template* KillStreak3Prefab;
    static const engine::Template* KillStreak4Prefab;
    static const engine::Template* KillStreak5Prefab;
    static const engine::Template* EnemyLevelUpPrefab;
    static const engine::Template* Cloud1Prefab;
    static const engine::Template* Cloud2Prefab;
    static const engine::Template* Cloud3Prefab;

    static ::GameController_* GameController_;

    // Canvases.
    static engine::Canvas* MainMenu_;
    static engine::Canvas* GameUI_;
    static engine::Canvas* GameOverUI_;
    static engine::Canvas* TutorialCanvas_;
    static engine::Canvas* ShopCanvas_;
    static engine::Canvas* SettingsCanvas_;
    static engine::Canvas* SkinSelectionCanvas_;
    static engine::Canvas* PrivacyConsentCanvas_;
    static engine::Canvas* ConnectionWarningCanvas_;

    // Fader and fireworks.
    static engine::SceneObject* FadePanel_;
    static ::SceneTransitions_* SceneTransitionsScript_;
    static engine::SceneObject* Fireworks_;
    static engine::ParticleSystem* FireworksParticles_;
    static engine::SceneObject* Fireworks2_;
    static engine::ParticleSystem* FireworksParticles2_;

    // Sounds.
    static const engine::AudioClip* ArrowShootSound_;
    static const engine::AudioClip* ArrowHitSound_;
    static const engine::AudioClip* FlapSound_;
    static const engine::AudioClip* EggCollectionSound_;
    static const engine::AudioClip* EggDropSound_;
    static const engine::AudioClip* EnemyActivateSound_;
    static const engine::AudioClip* EnemyUpgrade1Sound_;
    static const engine::AudioClip* EnemyUpgrade2Sound_;
    static const engine::AudioClip* EnemyUpgrade3Sound_;
    static const engine::AudioClip* CoinCollectionSound_;
    static const engine::AudioClip* ButtonClickSound_;
    static const engine::AudioClip* LightningSound_;
    static const engine::AudioClip* HighScoreSound_;
    static const engine::AudioClip* PlayerDeathSound_;
    static const engine::AudioClip* GameOverThudSound_;
    static const engine::AudioClip* EggSplatSound_;
    static const engine::AudioClip* DrumRollMiddleSound_;
    static const engine::AudioClip* DrumRollEndSound_;
    static const engine::AudioClip* PurchaseSound_;
    static const engine::AudioClip* NotEnoughCoinsSound_;

    // Remaining interface objects.
    static engine::SceneObject* GameOverImage_;
    static engine::SceneObject* GameOverBottomUI;
    static engine::SceneObject* MainMenuImage_;
    static engine::SceneObject* MainMenuBottomUI_;
    static engine::SceneObject* NewHighScoreImage;
    static engine::SceneObject* BackGround_;
    static engine::SceneObject* TapHereImage_;
    static engine::SceneObject* Plus10Iamge_;
    static engine::SceneObject* Plus20Iamge_;
    static engine::SceneObject* Plus30Iamge_;
    static engine::SceneObject* Plus40Iamge_;
    static engine::SceneObject* Plus50Iamge_;
    static engine::SceneObject* SkinPurchaseConfirmationImage_;
    static engine::SceneObject* SkinPurchaseConfirmationSkinImage_;
    static engine::SceneObject* SkinPurcahseConfirmationButton_;
    static engine::SceneObject* SkinConfirmationCloseButton_;
    static engine::SceneObject* DoubleCoinsButton;
    static engine::SceneObject* DoubleCoinsImage;
    static engine::SceneObject* ContinueButtonsSignPostImage;
    static engine::Canvas* TransitionCanvas;
    static const engine::Sprite* SkinPurchasedSprite;
    // The on and off looks of the settings toggles (sprites 5 and 6 of "Art/UI/Settings").
    static const engine::Sprite* ToggleOnSprtie_;
    static const engine::Sprite* ToggleOffSprtie_;
    static engine::SceneObject* GoogleSignInButton;
    static engine::Canvas* DailyRewardsCanvas;
    static engine::SceneObject* DailyRewardsTitleImage;
    static engine::SceneObject* DailyRewardsBottomUI;
    static engine::SceneObject* DailyRewardsPanelsContainer;
    static engine::SceneObject* DailyRewardCollectButton;

    // Made once per run; their elements are overwritten by every registry.
    static std::array<engine::TextField*, 5> GameOverScoreTextList_;
    static std::array<engine::SceneObject*, 5> GameOverScoreImageList_;

    void OnCreate() override;
    void OnDestroy() override;

    void AttachScriptsToThis_();
    void setupComponents_();
    void checkForNullObjects_();
    void SetUpLists_();

private:
    static StoredComponents_* current_;
    static void ForgetScene();

    template <class T>
    T* Note(T* reference) {
        _gameObjectList_.push_back(reference);
        return reference;
    }
    engine::SceneObject* FindObject(const char* name);
};
