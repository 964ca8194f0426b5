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

// Components on the registry's own object.
::AdManager_* StoredComponents_::AdManagerScript_ = nullptr;
::EnemySpawner_* StoredComponents_::EnemySpawnerScript_ = nullptr;
::CloudSpawner_* StoredComponents_::CloudSpawnerScript_ = nullptr;
::EggSpawner_* StoredComponents_::EggSpawnerScript_ = nullptr;
::EggCountController_* StoredComponents_::EggCountController_ = nullptr;
::KillCountController_* StoredComponents_::KillCountController_ = nullptr;
::CoinCountController_* StoredComponents_::coinCountController_ = nullptr;
::UIController_* StoredComponents_::UIController_ = nullptr;
::EnemyMovementScript_* StoredComponents_::EnemyMovementScript_ = nullptr;
::ArrowSpawnerScript_* StoredComponents_::ArrowSpawnerScript_ = nullptr;
::EnemyUpgradeScript_* StoredComponents_::EnemyUpgradeScript_ = nullptr;
::AudioController_* StoredComponents_::AudioController_ = nullptr;
::ScoreController_* StoredComponents_::ScoreControllerScript_ = nullptr;
::TutorialController_* StoredComponents_::TutorialControllerScript_ = nullptr;
::ShopController_* StoredComponents_::ShopControllerScript_ = nullptr;
::ScrollingMenuFunctions_* StoredComponents_::ScrollingMenuFuctions_ = nullptr;
::SkinSelectionController_* StoredComponents_::SkinSelectionController_ = nullptr;
::PulseFunctions_* StoredComponents_::PulseFunctions_ = nullptr;
::VolumeControlsScript_* StoredComponents_::VolumeControlsScript_ = nullptr;
::LightningFunctions_* StoredComponents_::LightningFunctionsScript_ = nullptr;
::CloudController_* StoredComponents_::CloudControllerScript_ = nullptr;
::SkinController_* StoredComponents_::SkinControllerScript_ = nullptr;
::CoinSpawner_* StoredComponents_::CoinSpawnerScript_ = nullptr;
::ObjectPooler_* StoredComponents_::ObjectPooler_ = nullptr;
::SpawnPointManager_* StoredComponents_::SpawnPointManager_ = nullptr;
::TimeManager* StoredComponents_::TimeManagerScript = nullptr;
::DailyRewardManager* StoredComponents_::DailyRewardManagerScript = nullptr;

engine::TextField* StoredComponents_::TimerText_ = nullptr;
engine::TextField* StoredComponents_::HighScoreText_ = nullptr;
engine::TextField* StoredComponents_::GameOverScoreText_ = nullptr;
engine::TextField* StoredComponents_::EggCountText_ = nullptr;
engine::TextField* StoredComponents_::CoinCountText_ = nullptr;
engine::TextField* StoredComponents_::GameOverTimeText_ = nullptr;
engine::TextField* StoredComponents_::Plus10Text_ = nullptr;
engine::TextField* StoredComponents_::Plus20Text_ = nullptr;
engine::TextField* StoredComponents_::Plus30Text_ = nullptr;
engine::TextField* StoredComponents_::Plus40Text_ = nullptr;
engine::TextField* StoredComponents_::Plus50Text_ = nullptr;

engine::SceneObject* StoredComponents_::Player_ = nullptr;
::PlayerControls_* StoredComponents_::PlayerControlsScript_ = nullptr;
::PlayerTeleporterScript_* StoredComponents_::PlayerTeleporterScript_ = nullptr;

engine::SceneObject* StoredComponents_::EggButton_ = nullptr;
::EggButtonScript_* StoredComponents_::EggButtonScript_ = nullptr;
engine::SceneObject* StoredComponents_::PlayButton_ = nullptr;
::PlayButtonScript_* StoredComponents_::PlayButtonScript_ = nullptr;
engine::SceneObject* StoredComponents_::ContinueButtonAd_ = nullptr;
::AdContinueButtonScript_* StoredComponents_::AdContinueButtonScript_ = nullptr;
engine::SceneObject* StoredComponents_::ContinueButtonCoin_ = nullptr;
::CoinContinueButtonScript_* StoredComponents_::CoinContinueButtonScript_ = nullptr;
engine::SceneObject* StoredComponents_::RestartButton_ = nullptr;
engine::SceneObject* StoredComponents_::HomeButton_ = nullptr;
engine::SceneObject* StoredComponents_::TutorialButton_ = nullptr;
engine::SceneObject* StoredComponents_::CloseTutorialButton_ = nullptr;
engine::SceneObject* StoredComponents_::ShopButton_ = nullptr;
engine::SceneObject* StoredComponents_::CloseShopButton_ = nullptr;
engine::SceneObject* StoredComponents_::SettingsButton_ = nullptr;
engine::SceneObject* StoredComponents_::CloseSettingsButton_ = nullptr;
engine::SceneObject* StoredComponents_::SkinSelectionButton_ = nullptr;
engine::SceneObject* StoredComponents_::CloseSkinSelectionButton_ = nullptr;
engine::SceneObject* StoredComponents_::LeaderboardButton_ = nullptr;
engine::SceneObject* StoredComponents_::CloseConnectionWarningButton_ = nullptr;

engine::Toggle* StoredComponents_::SfxToggle_ = nullptr;
engine::Toggle* StoredComponents_::MusicToggle_ = nullptr;

engine::SceneObject* StoredComponents_::PrivacyConsentAgreeButton_ = nullptr;
engine::SceneObject* StoredComponents_::PrivacyConsentDisagreeButton_ = nullptr;
engine::SceneObject* StoredComponents_::PrivacyPolicyButton_ = nullptr;
engine::SceneObject* StoredComponents_::PrivacyButton_ = nullptr;
engine::SceneObject* StoredComponents_::FeedBackButton_ = nullptr;

const engine::Template* StoredComponents_::ArrowPrefab = nullptr;
const engine::Template* StoredComponents_::EggTokenHolderPrefab = nullptr;
const engine::Template* StoredComponents_::LightningEggTokenPrefab = nullptr;
const engine::Template* StoredComponents_::EggPrefab = nullptr;
const engine::Template* StoredComponents_::AirFlapAnimationObjectPrefab = nullptr;
const engine::Template* StoredComponents_::AirArrowAnimationObjectPrefab = nullptr;
const engine::Template* StoredComponents_::CoinPrefab = nullptr;
const engine::Template* StoredComponents_::GameOverCoinPrefab = nullptr;
const engine::Template* StoredComponents_::KillStreak1Prefab = nullptr;
const engine::Template* StoredComponents_::KillStreak2Prefab = nullptr;
const engine::Template* StoredComponents_::KillStreak3Prefab = nullptr;
const engine::Template* StoredComponents_::KillStreak4Prefab = nullptr;
const engine::Template* StoredComponents_::KillStreak5Prefab = nullptr;
const engine::Template* StoredComponents_::EnemyLevelUpPrefab = nullptr;
const engine::Template* StoredComponents_::Cloud1Prefab = nullptr;
const engine::Template* StoredComponents_::Cloud2Prefab = nullptr;
const engine::Template* StoredComponents_::Cloud3Prefab = nullptr;

::GameController_* StoredComponents_::GameController_ = nullptr;

engine::Canvas* StoredComponents_::MainMenu_ = nullptr;
engine::Canvas* StoredComponents_::GameUI_ = nullptr;
engine::Canvas* StoredComponents_::GameOverUI_ = nullptr;
engine::Canvas* StoredComponents_::TutorialCanvas_ = nullptr;
engine::Canvas* StoredComponents_::ShopCanvas_ = nullptr;
engine::Canvas* StoredComponents_::SettingsCanvas_ = nullptr;
engine::Canvas* StoredComponents_::SkinSelectionCanvas_ = nullptr;
engine::Canvas* StoredComponents_::PrivacyConsentCanvas_ = nullptr;
engine::Canvas* StoredComponents_::ConnectionWarningCanvas_ = nullptr;

engine::SceneObject* StoredComponents_::FadePanel_ = nullptr;
::SceneTransitions_* StoredComponents_::SceneTransitionsScript_ = nullptr;
engine::SceneObject* StoredComponents_::Fireworks_ = nullptr;
engine::ParticleSystem* StoredComponents_::FireworksParticles_ = nullptr;
engine::SceneObject* StoredComponents_::Fireworks2_ = nullptr;
engine::ParticleSystem* StoredComponents_::FireworksParticles2_ = nullptr;

const engine::AudioClip* StoredComponents_::ArrowShootSound_ = nullptr;
const engine::AudioClip* StoredComponents_::ArrowHitSound_ = nullptr;
const engine::AudioClip* StoredComponents_::FlapSound_ = nullptr;
const engine::AudioClip* StoredComponents_::EggCollectionSound_ = nullptr;
const engine::AudioClip* StoredComponents_::EggDropSound_ = nullptr;
const engine::AudioClip* StoredComponents_::EnemyActivateSound_ = nullptr;
const engine::AudioClip* StoredComponents_::EnemyUpgrade1Sound_ = nullptr;
const engine::AudioClip* StoredComponents_::EnemyUpgrade2Sound_ = nullptr;
const engine::AudioClip* StoredComponents_::EnemyUpgrade3Sound_ = nullptr;
const engine::AudioClip* StoredComponents_::CoinCollectionSound_ = nullptr;
const engine::AudioClip* StoredComponents_::ButtonClickSound_ = nullptr;
const engine::AudioClip* StoredComponents_::LightningSound_ = nullptr;
const engine::AudioClip* StoredComponents_::HighScoreSound_ = nullptr;
const engine::AudioClip* StoredComponents_::PlayerDeathSound_ = nullptr;
const engine::AudioClip* StoredComponents_::GameOverThudSound_ = nullptr;
const engine::AudioClip* StoredComponents_::EggSplatSound_ = nullptr;
const engine::AudioClip* StoredComponents_::DrumRollMiddleSound_ = nullptr;
const engine::AudioClip* StoredComponents_::DrumRollEndSound_ = nullptr;
const engine::AudioClip* StoredComponents_::PurchaseSound_ = nullptr;
const engine::AudioClip* StoredComponents_::NotEnoughCoinsSound_ = nullptr;

engine::SceneObject* StoredComponents_::GameOverImage_ = nullptr;
engine::SceneObject* StoredComponents_::GameOverBottomUI = nullptr;
engine::SceneObject* StoredComponents_::MainMenuImage_ = nullptr;
engine::SceneObject* StoredComponents_::MainMenuBottomUI_ = nullptr;
engine::SceneObject* StoredComponents_::NewHighScoreImage = nullptr;
engine::SceneObject* StoredComponents_::BackGround_ = nullptr;
engine::SceneObject* StoredComponents_::TapHereImage_ = nullptr;
engine::SceneObject* StoredComponents_::Plus10Iamge_ = nullptr;
engine::SceneObject* StoredComponents_::Plus20Iamge_ = nullptr;
engine::SceneObject* StoredComponents_::Plus30Iamge_ = nullptr;
engine::SceneObject* StoredComponents_::Plus40Iamge_ = nullptr;
engine::SceneObject* StoredComponents_::Plus50Iamge_ = nullptr;
engine::SceneObject* StoredComponents_::SkinPurchaseConfirmationImage_ = nullptr;
engine::SceneObject* StoredComponents_::SkinPurchaseConfirmationSkinImage_ = nullptr;
engine::SceneObject* StoredComponents_::SkinPurcahseConfirmationButton_ = nullptr;
engine::SceneObject* StoredComponents_::SkinConfirmationCloseButton_ = nullptr;
engine::SceneObject* StoredComponents_::DoubleCoinsButton = nullptr;
engine::SceneObject* StoredComponents_::DoubleCoinsImage = nullptr;
engine::SceneObject* StoredComponents_::ContinueButtonsSignPostImage = nullptr;
engine::Canvas* StoredComponents_::TransitionCanvas = nullptr;
const engine::Sprite* StoredComponents_::SkinPurchasedSprite = nullptr;
const engine::Sprite* StoredComponents_::ToggleOnSprtie_ = nullptr;
const engine::Sprite* StoredComponents_::ToggleOffSprtie_ = nullptr;
engine::SceneObject* StoredComponents_::GoogleSignInButton = nullptr;
engine::Canvas* StoredComponents_::DailyRewardsCanvas = nullptr;
engine::SceneObject* StoredComponents_::DailyRewardsTitleImage = nullptr;
engine::SceneObject* StoredComponents_::DailyRewardsBottomUI = nullptr;
engine::SceneObject* StoredComponents_::DailyRewardsPanelsContainer = nullptr;
engine::SceneObject* StoredComponents_::DailyRewardCollectButton = nullptr;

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
    AdManagerScript_ = nullptr;
    EnemySpawnerScript_ = nullptr;
    CloudSpawnerScript_ = nullptr;
    EggSpawnerScript_ = nullptr;
    EggCountController_ = nullptr;
    KillCountController_ = nullptr;
    coinCountController_ = nullptr;
    UIController_ = nullptr;
    EnemyMovementScript_ = nullptr;
    ArrowSpawnerScript_ = nullptr;
    EnemyUpgradeScript_ = nullptr;
    AudioController_ = nullptr;
    ScoreControllerScript_ = nullptr;
    TutorialControllerScript_ = nullptr;
    ShopControllerScript_ = nullptr;
    ScrollingMenuFuctions_ = nullptr;
    SkinSelectionController_ = nullptr;
    PulseFunctions_ = nullptr;
    VolumeControlsScript_ = nullptr;
    LightningFunctionsScript_ = nullptr;
    CloudControllerScript_ = nullptr;
    SkinControllerScript_ = nullptr;
    CoinSpawnerScript_ = nullptr;
    ObjectPooler_ = nullptr;
    SpawnPointManager_ = nullptr;
    TimeManagerScript = nullptr;
    DailyRewardManagerScript = nullptr;
    TimerText_ = nullptr;
    HighScoreText_ = nullptr;
    GameOverScoreText_ = nullptr;
    EggCountText_ = nullptr;
    CoinCountText_ = nullptr;
    GameOverTimeText_ = nullptr;
    Plus10Text_ = nullptr;
    Plus20Text_ = nullptr;
    Plus30Text_ = nullptr;
    Plus40Text_ = nullptr;
    Plus50Text_ = nullptr;
    Player_ = nullptr;
    PlayerControlsScript_ = nullptr;
    PlayerTeleporterScript_ = nullptr;
    EggButton_ = nullptr;
    EggButtonScript_ = nullptr;
    PlayButton_ = nullptr;
    PlayButtonScript_ = nullptr;
    ContinueButtonAd_ = nullptr;
    AdContinueButtonScript_ = nullptr;
    ContinueButtonCoin_ = nullptr;
    CoinContinueButtonScript_ = nullptr;
    RestartButton_ = nullptr;
    HomeButton_ = nullptr;
    TutorialButton_ = nullptr;
    CloseTutorialButton_ = nullptr;
    ShopButton_ = nullptr;
    CloseShopButton_ = nullptr;
    SettingsButton_ = nullptr;
    CloseSettingsButton_ = nullptr;
    SkinSelectionButton_ = nullptr;
    CloseSkinSelectionButton_ = nullptr;
    LeaderboardButton_ = nullptr;
    CloseConnectionWarningButton_ = nullptr;
    SfxToggle_ = nullptr;
    MusicToggle_ = nullptr;
    PrivacyConsentAgreeButton_ = nullptr;
    PrivacyConsentDisagreeButton_ = nullptr;
    PrivacyPolicyButton_ = nullptr;
    PrivacyButton_ = nullptr;
    FeedBackButton_ = nullptr;
    ArrowPrefab = nullptr;
    EggTokenHolderPrefab = nullptr;
    LightningEggTokenPrefab = nullptr;
    EggPrefab = nullptr;
    AirFlapAnimationObjectPrefab = nullptr;
    AirArrowAnimationObjectPrefab = nullptr;
    CoinPrefab = nullptr;
    GameOverCoinPrefab = nullptr;
    KillStreak1Prefab = nullptr;
    KillStreak2Prefab = nullptr;
    KillStreak3Prefab = nullptr;
    KillStreak4Prefab = nullptr;
    KillStreak5Prefab = nullptr;
    EnemyLevelUpPrefab = nullptr;
    Cloud1Prefab = nullptr;
    Cloud2Prefab = nullptr;
    Cloud3Prefab = nullptr;
    GameController_ = nullptr;
    MainMenu_ = nullptr;
    GameUI_ = nullptr;
    GameOverUI_ = nullptr;
    TutorialCanvas_ = nullptr;
    ShopCanvas_ = nullptr;
    SettingsCanvas_ = nullptr;
    SkinSelectionCanvas_ = nullptr;
    PrivacyConsentCanvas_ = nullptr;
    ConnectionWarningCanvas_ = nullptr;
    FadePanel_ = nullptr;
    SceneTransitionsScript_ = nullptr;
    Fireworks_ = nullptr;
    FireworksParticles_ = nullptr;
    Fireworks2_ = nullptr;
    FireworksParticles2_ = nullptr;
    ArrowShootSound_ = nullptr;
    ArrowHitSound_ = nullptr;
    FlapSound_ = nullptr;
    EggCollectionSound_ = nullptr;
    EggDropSound_ = nullptr;
    EnemyActivateSound_ = nullptr;
    EnemyUpgrade1Sound_ = nullptr;
    EnemyUpgrade2Sound_ = nullptr;
    EnemyUpgrade3Sound_ = nullptr;
    CoinCollectionSound_ = nullptr;
    ButtonClickSound_ = nullptr;
    LightningSound_ = nullptr;
    HighScoreSound_ = nullptr;
    PlayerDeathSound_ = nullptr;
    GameOverThudSound_ = nullptr;
    EggSplatSound_ = nullptr;
    DrumRollMiddleSound_ = nullptr;
    DrumRollEndSound_ = nullptr;
    PurchaseSound_ = nullptr;
    NotEnoughCoinsSound_ = nullptr;
    GameOverImage_ = nullptr;
    GameOverBottomUI = nullptr;
    MainMenuImage_ = nullptr;
    MainMenuBottomUI_ = nullptr;
    NewHighScoreImage = nullptr;
    BackGround_ = nullptr;
    TapHereImage_ = nullptr;
    Plus10Iamge_ = nullptr;
    Plus20Iamge_ = nullptr;
    Plus30Iamge_ = nullptr;
    Plus40Iamge_ = nullptr;
    Plus50Iamge_ = nullptr;
    SkinPurchaseConfirmationImage_ = nullptr;
    SkinPurchaseConfirmationSkinImage_ = nullptr;
    SkinPurcahseConfirmationButton_ = nullptr;
    SkinConfirmationCloseButton_ = nullptr;
    DoubleCoinsButton = nullptr;
    DoubleCoinsImage = nullptr;
    ContinueButtonsSignPostImage = nullptr;
    TransitionCanvas = nullptr;
    SkinPurchasedSprite = nullptr;
    ToggleOnSprtie_ = nullptr;
    ToggleOffSprtie_ = nullptr;
    GoogleSignInButton = nullptr;
    DailyRewardsCanvas = nullptr;
    DailyRewardsTitleImage = nullptr;
    DailyRewardsBottomUI = nullptr;
    DailyRewardsPanelsContainer = nullptr;
    DailyRewardCollectButton = nullptr;
    GameOverScoreTextList_.fill(nullptr);
    GameOverScoreImageList_.fill(nullptr);
}

void StoredComponents_::OnCreate() {
    current_ = this;
    AttachScriptsToThis_();
    setupComponents_();
    checkForNullObjects_();
    SetUpLists_();
}

engine::SceneObject* StoredComponents_::FindObject(const char* name) { return object().world().Find(name); }

namespace {
// Adds a component to an object the scene must have; a missing one is reported by the null check.
template <class T>
T* AddTo(engine::SceneObject* o) {
    return o ? o->AddComponent<T>() : nullptr;
}
template <class T>
T* ComponentOf(engine::SceneObject* o) {
    return o ? o->GetComponent<T>() : nullptr;
}
}  // namespace

void StoredComponents_::AttachScriptsToThis_() {
    engine::SceneObject& self = object();
    AdManagerScript_ = Note(self.AddComponent<::AdManager_>());
    EnemySpawnerScript_ = Note(self.AddComponent<::EnemySpawner_>());
    CloudSpawnerScript_ = Note(self.AddComponent<::CloudSpawner_>());
    EggSpawnerScript_ = Note(self.AddComponent<::EggSpawner_>());
    EggCountController_ = Note(self.AddComponent<::EggCountController_>());
    KillCountController_ = Note(self.AddComponent<::KillCountController_>());
    coinCountController_ = Note(self.AddComponent<::CoinCountController_>());
    UIController_ = Note(self.AddComponent<::UIController_>());
    EnemyMovementScript_ = Note(self.AddComponent<::EnemyMovementScript_>());
    ArrowSpawnerScript_ = Note(self.AddComponent<::ArrowSpawnerScript_>());
    EnemyUpgradeScript_ = Note(self.AddComponent<::EnemyUpgradeScript_>());
    AudioController_ = Note(self.AddComponent<::AudioController_>());
    ScoreControllerScript_ = Note(self.AddComponent<::ScoreController_>());
    TutorialControllerScript_ = Note(self.AddComponent<::TutorialController_>());
    ShopControllerScript_ = Note(self.AddComponent<::ShopController_>());
    ScrollingMenuFuctions_ = Note(self.AddComponent<::ScrollingMenuFunctions_>());
    SkinSelectionController_ = Note(self.AddComponent<::SkinSelectionController_>());
    PulseFunctions_ = Note(self.AddComponent<::PulseFunctions_>());
    VolumeControlsScript_ = Note(self.AddComponent<::VolumeControlsScript_>());
    LightningFunctionsScript_ = Note(self.AddComponent<::LightningFunctions_>());
    CloudControllerScript_ = Note(self.AddComponent<::CloudController_>());
    SkinControllerScript_ = Note(self.AddComponent<::SkinController_>());
    CoinSpawnerScript_ = Note(self.AddComponent<::CoinSpawner_>());
    ObjectPooler_ = Note(self.AddComponent<::ObjectPooler_>());
    SpawnPointManager_ = Note(self.AddComponent<::SpawnPointManager_>());
    TimeManagerScript = Note(self.AddComponent<::TimeManager>());
    DailyRewardManagerScript = Note(self.AddComponent<::DailyRewardManager>());
}

void StoredComponents_::setupComponents_() {
    using engine::Resources;
    auto text = [&](const char* name) { return Note(ComponentOf<engine::TextField>(FindObject(name))); };
    auto find = [&](const char* name) { return Note(FindObject(name)); };
    auto canvas = [&](const char* name) { return Note(ComponentOf<engine::Canvas>(FindObject(name))); };
    auto prefab = [&](const char* path) { return Note(Resources::Load<engine::Template>(path)); };
    auto sound = [&](const char* path) { return Note(Resources::Load<engine::AudioClip>(path)); };

    // 2a. Text fields.
    TimerText_ = text("TimerText");
    HighScoreText_ = text("HighScoreText");
    GameOverScoreText_ = text("GameOverScoreText");
    EggCountText_ = text("EggCountText");
    CoinCountText_ = text("CoinCountText");
    GameOverTimeText_ = text("GameOverTimeText");
    Plus10Text_ = text("Plus10Text");
    Plus20Text_ = text("Plus20Text");
    Plus30Text_ = text("Plus30Text");
    Plus40Text_ = text("Plus40Text");
    Plus50Text_ = text("Plus50Text");

    // 2b. The bird.
    Player_ = find("Player");
    PlayerControlsScript_ = Note(AddTo<::PlayerControls_>(Player_));
    engine::SceneObject* firstChild =
        Player_ && Player_->transform().childCount() > 0 ? &Player_->transform().GetChild(0)->object() : nullptr;
    PlayerTeleporterScript_ = Note(AddTo<::PlayerTeleporterScript_>(firstChild));

    // 2c. Buttons; the two continue buttons are found before either gets its component.
    EggButton_ = find("EggButton");
    EggButtonScript_ = Note(AddTo<::EggButtonScript_>(EggButton_));
    PlayButton_ = find("PlayButton");
    PlayButtonScript_ = Note(AddTo<::PlayButtonScript_>(PlayButton_));
    ContinueButtonAd_ = find("ContinueButtonAd");
    ContinueButtonCoin_ = find("ContinueButtonCoin");
    AdContinueButtonScript_ = Note(AddTo<::AdContinueButtonScript_>(ContinueButtonAd_));
    CoinContinueButtonScript_ = Note(AddTo<::CoinContinueButtonScript_>(ContinueButtonCoin_));
    RestartButton_ = find("RestartButton");
    Note(AddTo<::RestartButtonScript_>(RestartButton_));
    HomeButton_ = find("HomeButton");
    Note(AddTo<::HomeButtonScript>(HomeButton_));
    TutorialButton_ = find("TutorialButton");
    Note(AddTo<::TutorialButtonScript_>(TutorialButton_));
    CloseTutorialButton_ = find("CloseTutorialButton");
    Note(AddTo<::TutorialCloseButtonScript_>(CloseTutorialButton_));
    ShopButton_ = find("ShopButton");
    Note(AddTo<::ShopButtonScript_>(ShopButton_));
    CloseShopButton_ = find("CloseShopButton");
    Note(AddTo<::ShopCloseButtonScript_>(CloseShopButton_));
    SettingsButton_ = find("SettingsButton");
    Note(AddTo<::SettingsButtonScript_>(SettingsButton_));
    CloseSettingsButton_ = find("CloseSettingsButton");
    Note(AddTo<::SettingsCloseButtonScript_>(CloseSettingsButton_));
    SkinSelectionButton_ = find("SkinSelectionButton");
    Note(AddTo<::SkinSelectionButtonScript_>(SkinSelectionButton_));
    CloseSkinSelectionButton_ = find("CloseSkinSelectionButton");
    Note(AddTo<::SkinSelectionCloseButtonScript_>(CloseSkinSelectionButton_));
    LeaderboardButton_ = find("LeaderboardButton");
    Note(AddTo<::LeaderboardButtonScript_>(LeaderboardButton_));
    CloseConnectionWarningButton_ = find("CloseWarningButton");
    Note(AddTo<::CloseConnectionWarningButtonScript_>(CloseConnectionWarningButton_));

    // 2d. Toggles.
    SfxToggle_ = Note(ComponentOf<engine::Toggle>(FindObject("SFXToggle")));
    MusicToggle_ = Note(ComponentOf<engine::Toggle>(FindObject("MusicToggle")));

    // 2e. Privacy and feedback buttons.
    PrivacyConsentAgreeButton_ = find("PrivacyConsentAgreeButton");
    Note(AddTo<::PrivacyConsentAgreeButtonScript_>(PrivacyConsentAgreeButton_));
    PrivacyConsentDisagreeButton_ = find("PrivacyConsentDisagreeButton");
    Note(AddTo<::PrivacyConsentDisagreeButtonScript_>(PrivacyConsentDisagreeButton_));
    PrivacyPolicyButton_ = find("PrivacyPolicyButton");
    Note(AddTo<::PrivacyPolicyButtonScript_>(PrivacyPolicyButton_));
    PrivacyButton_ = find("PrivacyButton");
    Note(AddTo<::PrivacyButtonScript_>(PrivacyButton_));
    FeedBackButton_ = find("FeedbackButton");
    Note(AddTo<::FeedbackButtonScript_>(FeedBackButton_));

    // 2f. Templates.
    ArrowPrefab = prefab("Prefabs/Arrow");
    EggTokenHolderPrefab = prefab("Prefabs/EggTokenHolder");
    LightningEggTokenPrefab = prefab("Prefabs/LightningEggToken");
    EggPrefab = prefab("Prefabs/Egg");
    AirFlapAnimationObjectPrefab = prefab("Prefabs/AirFlapAnimationObject");
    AirArrowAnimationObjectPrefab = prefab("Prefabs/AirArrowAnimationObject");
    CoinPrefab = prefab("Prefabs/Coin");
    GameOverCoinPrefab = prefab("Prefabs/GameOverCoin");
    KillStreak1Prefab = prefab("Prefabs/KillStreak1");
    KillStreak2Prefab = prefab("Prefabs/KillStreak2");
    KillStreak3Prefab = prefab("Prefabs/KillStreak3");
    KillStreak4Prefab = prefab("Prefabs/KillStreak4");
    KillStreak5Prefab = prefab("Prefabs/KillStreak5");
    EnemyLevelUpPrefab = prefab("Prefabs/EnemyLevelUp");
    Cloud1Prefab = prefab("Prefabs/Cloud1");
    Cloud2Prefab = prefab("Prefabs/Cloud2");
    Cloud3Prefab = prefab("Prefabs/Cloud3");

    // 2g. The round controller.
    GameController_ = Note(object().world().FindComponent<::GameController_>());

    // 2h. Canvases; the resume countdown goes onto the in-round canvas's object.
    MainMenu_ = canvas("MainMenu");
    GameUI_ = canvas("GameUI");
    Note(GameUI_ ? GameUI_->object().AddComponent<::ContinueCountDownTextHolderScript>() : nullptr);
    GameOverUI_ = canvas("GameOverUI");
    TutorialCanvas_ = canvas("TutorialCanvas");
    ShopCanvas_ = canvas("ShopCanvas");
    SettingsCanvas_ = canvas("SettingsCanvas");
    SkinSelectionCanvas_ = canvas("SkinSelectionCanvas");
    PrivacyConsentCanvas_ = canvas("PrivacyConsentCanvas");
    ConnectionWarningCanvas_ = canvas("InternetConnectionWarningCanvas");

    // 2i. The fader.
    FadePanel_ = find("PanelFader");
    SceneTransitionsScript_ = Note(AddTo<::SceneTransitions_>(FadePanel_));

    // 2j. Fireworks.
    Fireworks_ = find("Fireworks(Rocket)");
    FireworksParticles_ = Note(ComponentOf<engine::ParticleSystem>(Fireworks_));
    Fireworks2_ = find("Fireworks(Rocket)2");
    FireworksParticles2_ = Note(ComponentOf<engine::ParticleSystem>(Fireworks2_));

    // 2k. Sounds: the left column of the table, then the right.
    ArrowShootSound_ = sound("Audio/ArrowShootSound");
    ArrowHitSound_ = sound("Audio/ArrowHitSound");
    FlapSound_ = sound("Audio/FlapSound");
    EggCollectionSound_ = sound("Audio/EggCollectionSound");
    EggDropSound_ = sound("Audio/EggDropSound");
    EnemyActivateSound_ = sound("Audio/EnemyActiveSound");
    EnemyUpgrade1Sound_ = sound("Audio/EnemyUpgrade1Sound");
    EnemyUpgrade2Sound_ = sound("Audio/EnemyUpgrade2Sound");
    EnemyUpgrade3Sound_ = sound("Audio/EnemyUpgrade3Sound");
    CoinCollectionSound_ = sound("Audio/CoinCollection");
    ButtonClickSound_ = sound("Audio/ButtonClick2");
    LightningSound_ = sound("Audio/Lightning_SoundFX");
    HighScoreSound_ = sound("Audio/HighScoreSound");
    PlayerDeathSound_ = sound("Audio/DeathSound");
    GameOverThudSound_ = sound("Audio/ArrowThud");
    EggSplatSound_ = sound("Audio/EggSplatSound");
    DrumRollMiddleSound_ = sound("Audio/DrumRoll/DrumRollMiddle");
    DrumRollEndSound_ = sound("Audio/DrumRoll/DrumRollEnd");
    PurchaseSound_ = sound("Audio/PurchaseSound");
    NotEnoughCoinsSound_ = sound("Audio/NotEnoughCoinsSound");

    // 2l. The remaining interface objects.
    GameOverImage_ = find("GameOverImage");
    GameOverBottomUI = find("GameOverBottomUI");
    MainMenuImage_ = find("MainMenuImage");
    MainMenuBottomUI_ = find("MainMenuBottomUI");
    NewHighScoreImage = find("NewHighScoreImage");
    BackGround_ = find("BackGround");
    TapHereImage_ = find("TapHereImage");
    Plus10Iamge_ = find("Plus10Image");
    Plus20Iamge_ = find("Plus20Image");
    Plus30Iamge_ = find("Plus30Image");
    Plus40Iamge_ = find("Plus40Image");
    Plus50Iamge_ = find("Plus50Image");
    SkinPurchaseConfirmationImage_ = find("SkinPurchaseConfirmationImage");
    SkinPurchaseConfirmationSkinImage_ = find("SkinPurchaseConfirmationSkinImage");
    SkinPurcahseConfirmationButton_ = find("SkinPurcahseConfirmationButton");
    SkinConfirmationCloseButton_ = find("SkinConfirmationCloseButton");
    Note(AddTo<::SkinPurchaseConfirmationCloseButtonScript_>(SkinConfirmationCloseButton_));
    DoubleCoinsButton = find("DoubleCoinsButton");
    Note(AddTo<::DoubleCoinsButtonScript>(DoubleCoinsButton));
    DoubleCoinsImage = find("DoubleCoinsImage");
    ContinueButtonsSignPostImage = find("ContinueTextSignPost");
    TransitionCanvas = canvas("TransitionCanvas");
    SkinPurchasedSprite = Note(Resources::Load<engine::Sprite>("Art/UI/Purchased_Button"));
    GoogleSignInButton = find("GoogleSignInButton");
    Note(AddTo<::GoogleSignInButtonScript>(GoogleSignInButton));
    DailyRewardsCanvas = canvas("DailyRewardsCanvas");
    DailyRewardsTitleImage = find("DailyRewardTitle");
    DailyRewardsBottomUI = find("DailyRewardSignPost");
    DailyRewardsPanelsContainer = find("DailyRewardImages");
    DailyRewardCollectButton = find("DailyRewardCollectButton");
    Note(AddTo<::CollectRewardsButtonScript>(DailyRewardCollectButton));

    // The settings toggles' two looks; not lookups of the check list.
    const engine::SpriteSheet* settingsSheet = Resources::Load<engine::SpriteSheet>("Art/UI/Settings");
    ToggleOnSprtie_ = settingsSheet ? settingsSheet->at(5) : nullptr;
    ToggleOffSprtie_ = settingsSheet ? settingsSheet->at(6) : nullptr;
}

void StoredComponents_::checkForNullObjects_() {
    for (std::size_t i = 0; i < _gameObjectList_.size(); ++i) {
        if (!_gameObjectList_[i]) engine::Log::Error("THIS OBJECT REFERENCE IS NULL: " + std::to_string(i + 1));
    }
}

void StoredComponents_::SetUpLists_() {
    GameOverScoreTextList_ = {Plus10Text_, Plus20Text_, Plus30Text_, Plus40Text_, Plus50Text_};
    GameOverScoreImageList_ = {Plus10Iamge_, Plus20Iamge_, Plus30Iamge_, Plus40Iamge_, Plus50Iamge_};
}
