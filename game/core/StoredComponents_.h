/*
 * Declares a component whose static pointers give the game's scripts direct access to scene
 * objects, components and loaded resources. The two list macros take other macros as parameters,
 * so one list can be expanded into declarations here and into definitions, lookups and resets in
 * the source file. OnCreate fills the fields through the private lookup helpers, and Note records
 * each noted result beside its name for the null report. The fields belong to the class while the
 * check list belongs to one registry object, and current_ tells which registry the fields came
 * from.
 */
#pragma once
// The scene registry: built once per load of the game scene, it adds the game's components, finds
// every named object, text, canvas, template, sound and sprite, and keeps them in static fields so
// no other component has to search the scene.
//
// Every field is written once, in the two lists below; the registry declares, defines, fills and
// forgets its fields from them. The lists run in lookup order: each entry that is noted takes the
// next position of the check list, so the null report counts positions from these lists.
#include <array>
#include <vector>

#include "engine/core/Component.h"

namespace engine {
// Pointers are all this header needs of the engine types, so naming them is enough here. The
// source file includes the full definitions, which it needs to search for components and to pass a
// Canvas as a Component.
class SceneObject;
class TextField;
class Canvas;
class ParticleSystem;
class Template;
class AudioClip;
class Sprite;
class Toggle;
}  // namespace engine

// The 27 types from here to DailyRewardManager are those of the added list, in the same order.
// Some fields carry the name of their own type, EggCountController_ for one. Inside the class such
// a field hides the type, which is why the macros and lookups write the type with a leading ::.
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
// Its field is spelled ScrollingMenuFuctions_, and the null report prints that spelling too. Field
// names such as Plus10Iamge_ and ToggleOnSprtie_ likewise have to be used exactly as the lists
// write them.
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
// PlayerControls_ and the five types after it are added to objects found in the scene instead of
// the registry's own object, so their fields stay empty when the host object is missing. Button
// scripts kept in no field, such as RestartButtonScript_, need no declaration here because their
// entries expand to nothing in this header.
class PlayerControls_;
class PlayerTeleporterScript_;
class EggButtonScript_;
class PlayButtonScript_;
class AdContinueButtonScript_;
class CoinContinueButtonScript_;
// Not added by the registry: the scene has to bring its own GameController_, which Single finds by
// type.
class GameController_;
// Added to the FadePanel_ object, which the lookups find under the name PanelFader.
class SceneTransitions_;

// The components added to the registry's own object: ADDED(component, field).
#define STORED_COMPONENTS_ADDED(ADDED)                                  \
    ADDED(AdManager_, AdManagerScript_)                                 \
    ADDED(EnemySpawner_, EnemySpawnerScript_)                           \
    ADDED(CloudSpawner_, CloudSpawnerScript_)                           \
    ADDED(EggSpawner_, EggSpawnerScript_)                               \
    ADDED(EggCountController_, EggCountController_)                     \
    ADDED(KillCountController_, KillCountController_)                   \
    ADDED(CoinCountController_, coinCountController_)                   \
    ADDED(UIController_, UIController_)                                 \
    ADDED(EnemyMovementScript_, EnemyMovementScript_)                   \
    ADDED(ArrowSpawnerScript_, ArrowSpawnerScript_)                     \
    ADDED(EnemyUpgradeScript_, EnemyUpgradeScript_)                     \
    ADDED(AudioController_, AudioController_)                           \
    ADDED(ScoreController_, ScoreControllerScript_)                     \
    ADDED(TutorialController_, TutorialControllerScript_)               \
    ADDED(ShopController_, ShopControllerScript_)                       \
    ADDED(ScrollingMenuFunctions_, ScrollingMenuFuctions_)              \
    ADDED(SkinSelectionController_, SkinSelectionController_)           \
    ADDED(PulseFunctions_, PulseFunctions_)                             \
    ADDED(VolumeControlsScript_, VolumeControlsScript_)                 \
    ADDED(LightningFunctions_, LightningFunctionsScript_)               \
    ADDED(CloudController_, CloudControllerScript_)                     \
    ADDED(SkinController_, SkinControllerScript_)                       \
    ADDED(CoinSpawner_, CoinSpawnerScript_)                             \
    ADDED(ObjectPooler_, ObjectPooler_)                                 \
    ADDED(SpawnPointManager_, SpawnPointManager_)                       \
    ADDED(TimeManager, TimeManagerScript)                               \
    ADDED(DailyRewardManager, DailyRewardManagerScript)

// The lookups of the scene, in order. FIELD(type, field, lookup) stores and notes its result;
// NOTED(lookup) only notes it (a component added to an object, kept nowhere else); QUIET(type,
// field, lookup) stores it without a place in the check list.
#define STORED_COMPONENTS_LOOKUPS(FIELD, NOTED, QUIET)                                                          \
    /* Text fields. */                                                                                         \
    FIELD(engine::TextField, TimerText_, Get<engine::TextField>("TimerText"))                                  \
    FIELD(engine::TextField, HighScoreText_, Get<engine::TextField>("HighScoreText"))                          \
    FIELD(engine::TextField, GameOverScoreText_, Get<engine::TextField>("GameOverScoreText"))                  \
    FIELD(engine::TextField, EggCountText_, Get<engine::TextField>("EggCountText"))                            \
    FIELD(engine::TextField, CoinCountText_, Get<engine::TextField>("CoinCountText"))                          \
    FIELD(engine::TextField, GameOverTimeText_, Get<engine::TextField>("GameOverTimeText"))                    \
    FIELD(engine::TextField, Plus10Text_, Get<engine::TextField>("Plus10Text"))                                \
    FIELD(engine::TextField, Plus20Text_, Get<engine::TextField>("Plus20Text"))                                \
    FIELD(engine::TextField, Plus30Text_, Get<engine::TextField>("Plus30Text"))                                \
    FIELD(engine::TextField, Plus40Text_, Get<engine::TextField>("Plus40Text"))                                \
    FIELD(engine::TextField, Plus50Text_, Get<engine::TextField>("Plus50Text"))                                \
    /* The bird; the teleporter goes onto its first child. */                                                  \
    FIELD(engine::SceneObject, Player_, Find("Player"))                                                        \
    FIELD(::PlayerControls_, PlayerControlsScript_, AddTo<::PlayerControls_>(Player_))                         \
    FIELD(::PlayerTeleporterScript_, PlayerTeleporterScript_,                                                  \
          AddTo<::PlayerTeleporterScript_>(FirstChildOf(Player_)))                                             \
    /* Buttons; the two continue buttons are found before either gets its component. */                       \
    FIELD(engine::SceneObject, EggButton_, Find("EggButton"))                                                  \
    FIELD(::EggButtonScript_, EggButtonScript_, AddTo<::EggButtonScript_>(EggButton_))                         \
    FIELD(engine::SceneObject, PlayButton_, Find("PlayButton"))                                                \
    FIELD(::PlayButtonScript_, PlayButtonScript_, AddTo<::PlayButtonScript_>(PlayButton_))                     \
    FIELD(engine::SceneObject, ContinueButtonAd_, Find("ContinueButtonAd"))                                    \
    FIELD(engine::SceneObject, ContinueButtonCoin_, Find("ContinueButtonCoin"))                                \
    FIELD(::AdContinueButtonScript_, AdContinueButtonScript_, AddTo<::AdContinueButtonScript_>(ContinueButtonAd_)) \
    FIELD(::CoinContinueButtonScript_, CoinContinueButtonScript_,                                              \
          AddTo<::CoinContinueButtonScript_>(ContinueButtonCoin_))                                             \
    FIELD(engine::SceneObject, RestartButton_, Find("RestartButton"))                                          \
    NOTED(AddTo<::RestartButtonScript_>(RestartButton_))                                                       \
    FIELD(engine::SceneObject, HomeButton_, Find("HomeButton"))                                                \
    NOTED(AddTo<::HomeButtonScript>(HomeButton_))                                                              \
    FIELD(engine::SceneObject, TutorialButton_, Find("TutorialButton"))                                        \
    NOTED(AddTo<::TutorialButtonScript_>(TutorialButton_))                                                     \
    FIELD(engine::SceneObject, CloseTutorialButton_, Find("CloseTutorialButton"))                              \
    NOTED(AddTo<::TutorialCloseButtonScript_>(CloseTutorialButton_))                                           \
    FIELD(engine::SceneObject, ShopButton_, Find("ShopButton"))                                                \
    NOTED(AddTo<::ShopButtonScript_>(ShopButton_))                                                             \
    FIELD(engine::SceneObject, CloseShopButton_, Find("CloseShopButton"))                                      \
    NOTED(AddTo<::ShopCloseButtonScript_>(CloseShopButton_))                                                   \
    FIELD(engine::SceneObject, SettingsButton_, Find("SettingsButton"))                                        \
    NOTED(AddTo<::SettingsButtonScript_>(SettingsButton_))                                                     \
    FIELD(engine::SceneObject, CloseSettingsButton_, Find("CloseSettingsButton"))                              \
    NOTED(AddTo<::SettingsCloseButtonScript_>(CloseSettingsButton_))                                           \
    FIELD(engine::SceneObject, SkinSelectionButton_, Find("SkinSelectionButton"))                              \
    NOTED(AddTo<::SkinSelectionButtonScript_>(SkinSelectionButton_))                                           \
    FIELD(engine::SceneObject, CloseSkinSelectionButton_, Find("CloseSkinSelectionButton"))                    \
    NOTED(AddTo<::SkinSelectionCloseButtonScript_>(CloseSkinSelectionButton_))                                 \
    FIELD(engine::SceneObject, LeaderboardButton_, Find("LeaderboardButton"))                                  \
    NOTED(AddTo<::LeaderboardButtonScript_>(LeaderboardButton_))                                               \
    FIELD(engine::SceneObject, CloseConnectionWarningButton_, Find("CloseWarningButton"))                      \
    NOTED(AddTo<::CloseConnectionWarningButtonScript_>(CloseConnectionWarningButton_))                         \
    /* Settings toggles. */                                                                                    \
    FIELD(engine::Toggle, SfxToggle_, Get<engine::Toggle>("SFXToggle"))                                        \
    FIELD(engine::Toggle, MusicToggle_, Get<engine::Toggle>("MusicToggle"))                                    \
    /* Privacy and feedback buttons. */                                                                        \
    FIELD(engine::SceneObject, PrivacyConsentAgreeButton_, Find("PrivacyConsentAgreeButton"))                  \
    NOTED(AddTo<::PrivacyConsentAgreeButtonScript_>(PrivacyConsentAgreeButton_))                               \
    FIELD(engine::SceneObject, PrivacyConsentDisagreeButton_, Find("PrivacyConsentDisagreeButton"))            \
    NOTED(AddTo<::PrivacyConsentDisagreeButtonScript_>(PrivacyConsentDisagreeButton_))                         \
    FIELD(engine::SceneObject, PrivacyPolicyButton_, Find("PrivacyPolicyButton"))                              \
    NOTED(AddTo<::PrivacyPolicyButtonScript_>(PrivacyPolicyButton_))                                           \
    FIELD(engine::SceneObject, PrivacyButton_, Find("PrivacyButton"))                                          \
    NOTED(AddTo<::PrivacyButtonScript_>(PrivacyButton_))                                                       \
    FIELD(engine::SceneObject, FeedBackButton_, Find("FeedbackButton"))                                        \
    NOTED(AddTo<::FeedbackButtonScript_>(FeedBackButton_))                                                     \
    /* Object templates, the pools' sources. */                                                                \
    FIELD(const engine::Template, ArrowPrefab, Resource<engine::Template>("Prefabs/Arrow"))                        \
    FIELD(const engine::Template, EggTokenHolderPrefab, Resource<engine::Template>("Prefabs/EggTokenHolder"))      \
    FIELD(const engine::Template, LightningEggTokenPrefab, Resource<engine::Template>("Prefabs/LightningEggToken")) \
    FIELD(const engine::Template, EggPrefab, Resource<engine::Template>("Prefabs/Egg"))                            \
    FIELD(const engine::Template, AirFlapAnimationObjectPrefab,                                                \
          Resource<engine::Template>("Prefabs/AirFlapAnimationObject"))                                            \
    FIELD(const engine::Template, AirArrowAnimationObjectPrefab,                                               \
          Resource<engine::Template>("Prefabs/AirArrowAnimationObject"))                                           \
    FIELD(const engine::Template, CoinPrefab, Resource<engine::Template>("Prefabs/Coin"))                          \
    FIELD(const engine::Template, GameOverCoinPrefab, Resource<engine::Template>("Prefabs/GameOverCoin"))          \
    FIELD(const engine::Template, KillStreak1Prefab, Resource<engine::Template>("Prefabs/KillStreak1"))            \
    FIELD(const engine::Template, KillStreak2Prefab, Resource<engine::Template>("Prefabs/KillStreak2"))            \
    FIELD(const engine::Template, KillStreak3Prefab, Resource<engine::Template>("Prefabs/KillStreak3"))            \
    FIELD(const engine::Template, KillStreak4Prefab, Resource<engine::Template>("Prefabs/KillStreak4"))            \
    FIELD(const engine::Template, KillStreak5Prefab, Resource<engine::Template>("Prefabs/KillStreak5"))            \
    FIELD(const engine::Template, EnemyLevelUpPrefab, Resource<engine::Template>("Prefabs/EnemyLevelUp"))          \
    FIELD(const engine::Template, Cloud1Prefab, Resource<engine::Template>("Prefabs/Cloud1"))                      \
    FIELD(const engine::Template, Cloud2Prefab, Resource<engine::Template>("Prefabs/Cloud2"))                      \
    FIELD(const engine::Template, Cloud3Prefab, Resource<engine::Template>("Prefabs/Cloud3"))                      \
    /* The round controller. */                                                                                \
    FIELD(::GameController_, GameController_, Single<::GameController_>())                                     \
    /* Canvases; the resume countdown goes onto the in-round canvas's object. */                               \
    FIELD(engine::Canvas, MainMenu_, Get<engine::Canvas>("MainMenu"))                                          \
    FIELD(engine::Canvas, GameUI_, Get<engine::Canvas>("GameUI"))                                              \
    NOTED(AddTo<::ContinueCountDownTextHolderScript>(ObjectOf(GameUI_)))                                       \
    FIELD(engine::Canvas, GameOverUI_, Get<engine::Canvas>("GameOverUI"))                                      \
    FIELD(engine::Canvas, TutorialCanvas_, Get<engine::Canvas>("TutorialCanvas"))                              \
    FIELD(engine::Canvas, ShopCanvas_, Get<engine::Canvas>("ShopCanvas"))                                      \
    FIELD(engine::Canvas, SettingsCanvas_, Get<engine::Canvas>("SettingsCanvas"))                              \
    FIELD(engine::Canvas, SkinSelectionCanvas_, Get<engine::Canvas>("SkinSelectionCanvas"))                    \
    FIELD(engine::Canvas, PrivacyConsentCanvas_, Get<engine::Canvas>("PrivacyConsentCanvas"))                  \
    FIELD(engine::Canvas, ConnectionWarningCanvas_, Get<engine::Canvas>("InternetConnectionWarningCanvas"))    \
    /* The fader. */                                                                                           \
    FIELD(engine::SceneObject, FadePanel_, Find("PanelFader"))                                                 \
    FIELD(::SceneTransitions_, SceneTransitionsScript_, AddTo<::SceneTransitions_>(FadePanel_))                \
    /* Fireworks. */                                                                                           \
    FIELD(engine::SceneObject, Fireworks_, Find("Fireworks(Rocket)"))                                          \
    FIELD(engine::ParticleSystem, FireworksParticles_, ComponentOf<engine::ParticleSystem>(Fireworks_))        \
    FIELD(engine::SceneObject, Fireworks2_, Find("Fireworks(Rocket)2"))                                        \
    FIELD(engine::ParticleSystem, FireworksParticles2_, ComponentOf<engine::ParticleSystem>(Fireworks2_))      \
    /* Sounds: the left column of the sound table, then the right. */                                          \
    FIELD(const engine::AudioClip, ArrowShootSound_, Resource<engine::AudioClip>("Audio/ArrowShootSound"))         \
    FIELD(const engine::AudioClip, ArrowHitSound_, Resource<engine::AudioClip>("Audio/ArrowHitSound"))             \
    FIELD(const engine::AudioClip, FlapSound_, Resource<engine::AudioClip>("Audio/FlapSound"))                     \
    FIELD(const engine::AudioClip, EggCollectionSound_, Resource<engine::AudioClip>("Audio/EggCollectionSound"))   \
    FIELD(const engine::AudioClip, EggDropSound_, Resource<engine::AudioClip>("Audio/EggDropSound"))               \
    FIELD(const engine::AudioClip, EnemyActivateSound_, Resource<engine::AudioClip>("Audio/EnemyActiveSound"))     \
    FIELD(const engine::AudioClip, EnemyUpgrade1Sound_, Resource<engine::AudioClip>("Audio/EnemyUpgrade1Sound"))   \
    FIELD(const engine::AudioClip, EnemyUpgrade2Sound_, Resource<engine::AudioClip>("Audio/EnemyUpgrade2Sound"))   \
    FIELD(const engine::AudioClip, EnemyUpgrade3Sound_, Resource<engine::AudioClip>("Audio/EnemyUpgrade3Sound"))   \
    FIELD(const engine::AudioClip, CoinCollectionSound_, Resource<engine::AudioClip>("Audio/CoinCollection"))      \
    FIELD(const engine::AudioClip, ButtonClickSound_, Resource<engine::AudioClip>("Audio/ButtonClick2"))           \
    FIELD(const engine::AudioClip, LightningSound_, Resource<engine::AudioClip>("Audio/Lightning_SoundFX"))        \
    FIELD(const engine::AudioClip, HighScoreSound_, Resource<engine::AudioClip>("Audio/HighScoreSound"))           \
    FIELD(const engine::AudioClip, PlayerDeathSound_, Resource<engine::AudioClip>("Audio/DeathSound"))             \
    FIELD(const engine::AudioClip, GameOverThudSound_, Resource<engine::AudioClip>("Audio/ArrowThud"))             \
    FIELD(const engine::AudioClip, EggSplatSound_, Resource<engine::AudioClip>("Audio/EggSplatSound"))             \
    FIELD(const engine::AudioClip, DrumRollMiddleSound_, Resource<engine::AudioClip>("Audio/DrumRoll/DrumRollMiddle")) \
    FIELD(const engine::AudioClip, DrumRollEndSound_, Resource<engine::AudioClip>("Audio/DrumRoll/DrumRollEnd"))   \
    FIELD(const engine::AudioClip, PurchaseSound_, Resource<engine::AudioClip>("Audio/PurchaseSound"))             \
    FIELD(const engine::AudioClip, NotEnoughCoinsSound_, Resource<engine::AudioClip>("Audio/NotEnoughCoinsSound")) \
    /* The remaining interface objects. */                                                                     \
    FIELD(engine::SceneObject, GameOverImage_, Find("GameOverImage"))                                          \
    FIELD(engine::SceneObject, GameOverBottomUI, Find("GameOverBottomUI"))                                     \
    FIELD(engine::SceneObject, MainMenuImage_, Find("MainMenuImage"))                                          \
    FIELD(engine::SceneObject, MainMenuBottomUI_, Find("MainMenuBottomUI"))                                    \
    FIELD(engine::SceneObject, NewHighScoreImage, Find("NewHighScoreImage"))                                   \
    FIELD(engine::SceneObject, BackGround_, Find("BackGround"))                                                \
    FIELD(engine::SceneObject, TapHereImage_, Find("TapHereImage"))                                            \
    FIELD(engine::SceneObject, Plus10Iamge_, Find("Plus10Image"))                                              \
    FIELD(engine::SceneObject, Plus20Iamge_, Find("Plus20Image"))                                              \
    FIELD(engine::SceneObject, Plus30Iamge_, Find("Plus30Image"))                                              \
    FIELD(engine::SceneObject, Plus40Iamge_, Find("Plus40Image"))                                              \
    FIELD(engine::SceneObject, Plus50Iamge_, Find("Plus50Image"))                                              \
    FIELD(engine::SceneObject, SkinPurchaseConfirmationImage_, Find("SkinPurchaseConfirmationImage"))          \
    FIELD(engine::SceneObject, SkinPurchaseConfirmationSkinImage_, Find("SkinPurchaseConfirmationSkinImage"))  \
    FIELD(engine::SceneObject, SkinPurcahseConfirmationButton_, Find("SkinPurcahseConfirmationButton"))        \
    FIELD(engine::SceneObject, SkinConfirmationCloseButton_, Find("SkinConfirmationCloseButton"))              \
    NOTED(AddTo<::SkinPurchaseConfirmationCloseButtonScript_>(SkinConfirmationCloseButton_))                   \
    FIELD(engine::SceneObject, DoubleCoinsButton, Find("DoubleCoinsButton"))                                   \
    NOTED(AddTo<::DoubleCoinsButtonScript>(DoubleCoinsButton))                                                 \
    FIELD(engine::SceneObject, DoubleCoinsImage, Find("DoubleCoinsImage"))                                     \
    FIELD(engine::SceneObject, ContinueButtonsSignPostImage, Find("ContinueTextSignPost"))                     \
    FIELD(engine::Canvas, TransitionCanvas, Get<engine::Canvas>("TransitionCanvas"))                           \
    FIELD(const engine::Sprite, SkinPurchasedSprite, Resource<engine::Sprite>("Art/UI/Purchased_Button"))          \
    FIELD(engine::SceneObject, GoogleSignInButton, Find("GoogleSignInButton"))                                 \
    NOTED(AddTo<::GoogleSignInButtonScript>(GoogleSignInButton))                                               \
    FIELD(engine::Canvas, DailyRewardsCanvas, Get<engine::Canvas>("DailyRewardsCanvas"))                       \
    FIELD(engine::SceneObject, DailyRewardsTitleImage, Find("DailyRewardTitle"))                               \
    FIELD(engine::SceneObject, DailyRewardsBottomUI, Find("DailyRewardSignPost"))                              \
    FIELD(engine::SceneObject, DailyRewardsPanelsContainer, Find("DailyRewardImages"))                         \
    FIELD(engine::SceneObject, DailyRewardCollectButton, Find("DailyRewardCollectButton"))                     \
    NOTED(AddTo<::CollectRewardsButtonScript>(DailyRewardCollectButton))                                       \
    /* The on and off looks of the settings toggles (sprites 5 and 6 of "Art/UI/Settings"). */                 \
    QUIET(const engine::Sprite, ToggleOnSprtie_, SettingsSprite(5))                                            \
    QUIET(const engine::Sprite, ToggleOffSprtie_, SettingsSprite(6))

// Any script can read a field as StoredComponents_::Player_ without holding a registry, but has to
// expect nullptr: before the first OnCreate, after the current registry's OnDestroy, and whenever
// the scene lacks the piece. To add a reference, add one entry to a list, after the entries its
// lookup reads; every noted entry behind it then moves up one position in the null report. The
// fields are not owning pointers, and the registry deletes nothing through them.
class StoredComponents_ : public engine::Component {
    ENGINE_COMPONENT(StoredComponents_)
public:
    // The constants are fixed at compile time, so unlike the pointers they can be read before a
    // registry exists and after it is gone.
    static constexpr float BackGroundWidth_ = 19.2f;
    // Half of BackGroundWidth_, 19.2 / 2 = 9.6, written out as its own number: a change to one has
    // to be made to the other as well.
    static constexpr float BackgroundDistanceFromCenterToEdge_ = 9.6f;
    static constexpr float ButtonClickDelay = 0.2f;

    // Every reference looked up or created, in lookup order, empty ones included.
    std::vector<const void*> _gameObjectList_;

// The leading :: makes the type resolve globally even where the field has the same name, as in
// static ::UIController_* UIController_.
#define STORED_COMPONENTS_DECLARE_ADDED(Component, Field) static ::Component* Field;
// Type may carry a const, as in static const engine::Template* ArrowPrefab. The const covers the
// template and not the pointer, so the field can still be assigned on each load and set back to
// nullptr. Lookup is discarded, which lets the entries mention helpers that are declared only
// further down.
#define STORED_COMPONENTS_DECLARE(Type, Field, Lookup) static Type* Field;
// A noted-only entry has no field to declare. The source file defines this macro again for its own
// expansions, so it is undefined after the class body's use.
#define STORED_COMPONENTS_NO_FIELD(Lookup)
    // The declaring macro is passed for both the noted and the quiet entries, since they differ
    // only in whether Note sees them. The expansion stands in the public section, so every field
    // is readable and also writable from outside.
    STORED_COMPONENTS_ADDED(STORED_COMPONENTS_DECLARE_ADDED)
    STORED_COMPONENTS_LOOKUPS(STORED_COMPONENTS_DECLARE, STORED_COMPONENTS_NO_FIELD, STORED_COMPONENTS_DECLARE)
#undef STORED_COMPONENTS_DECLARE_ADDED
#undef STORED_COMPONENTS_DECLARE
#undef STORED_COMPONENTS_NO_FIELD

    // Made once per run; their elements are overwritten by every registry.
    static std::array<engine::TextField*, 5> GameOverScoreTextList_;
    // Slot i here goes with slot i of GameOverScoreTextList_: slot 0 holds Plus10Iamge_ beside
    // Plus10Text_, and slot 4 holds Plus50Iamge_ beside Plus50Text_. Reordering one list means
    // reordering the other.
    static std::array<engine::SceneObject*, 5> GameOverScoreImageList_;

    // Takes over as the current registry and then runs the four steps below in their declared
    // order. A script that reads the fields while the steps are still running sees only the
    // entries already reached, and the rest may be empty or left from an earlier registry.
    void OnCreate() override;
    // Does nothing when a newer registry has already taken over, since the static fields then
    // describe the newer scene.
    void OnDestroy() override;

    // Meant to run once per registry: every call appends 27 entries to the check list, so a second
    // one would shift all later positions.
    void AttachScriptsToThis_();
    // Runs the lookups strictly in list order, and some of them read fields filled a moment
    // earlier: PlayerControlsScript_ needs Player_, and the countdown component needs GameUI_.
    // Moving an entry above the one it depends on would make it read an empty field, or one left
    // by the previous registry. Besides searching, this step changes the scene, because AddTo puts
    // components on the objects found.
    void setupComponents_();
    // Writes two error lines for each empty entry, one with the position and one with the name,
    // and changes nothing. Loading goes on afterwards, so users of the fields still have to cope
    // with nullptr.
    void checkForNullObjects_();
    // The arrays hold copies of the Plus pointers, so a later assignment to Plus10Text_ would not
    // reach slot 0.
    void SetUpLists_();

private:
    // The registry that ran OnCreate last, or nullptr once that one is destroyed. If a reload
    // creates registry B before registry A goes, current_ is B when A's OnDestroy runs, and A
    // leaves B's entries in place; without this check A would wipe them. It serves only that
    // comparison.
    static StoredComponents_* current_;
    // Empties the static fields and both Plus arrays, resource pointers included. The check list
    // and its names are left alone, as they belong to the registry object and go with it.
    static void ForgetScene();

    // Hands the pointer back unchanged, so a lookup can be recorded and assigned to its field in
    // one expression. T is deduced with its const, so sprites, sounds and templates pass through
    // without a cast.
    template <class T>
    T* Note(T* reference, const char* name) {
        // Empty results are pushed as well: skipping them would hide what the report looks for and
        // shift the position of every later entry.
        _gameObjectList_.push_back(reference);
        // Keeps the pointer and not a copy of the text, so name has to outlive the registry; the
        // macros pass string literals, which last for the whole run. Pushing to both vectors
        // together keeps them equally long, so index 27 is TimerText_ in one and its pointer in
        // the other.
        entryNames_.push_back(name);
        return reference;
    }
    // The field (or, for an entry kept in no field, the lookup) of each entry of _gameObjectList_,
    // so a null report can say which reference the scene lacks.
    std::vector<const char*> entryNames_;

    // The lookups the lists are written in; each answers nullptr when what it needs is missing.
    engine::SceneObject* Find(const char* name);
    // Searches by object name first and then asks that object for a T. Like the other helper
    // templates it is only declared here; the bodies are in the source file, the one place that
    // can instantiate them.
    template <class T>
    T* Get(const char* name);
    // Searches the world by type, so the name of the object carrying the component does not
    // matter.
    template <class T>
    T* Single();
    // Loads by resource path and needs no scene object, so it can be static. A wrong path leaves
    // the field empty, and the entry is reported like a missing object.
    template <class T>
    static T* Resource(const char* path);
    // Unlike the helpers that only look things up, this one changes the object it is given. A null
    // object gives a null result, so one missing button produces two reports: the button and its
    // script.
    template <class T>
    static T* AddTo(engine::SceneObject* o);
    // Takes an object that was already found, which spares a second search by name:
    // FireworksParticles_ comes from the stored Fireworks_.
    template <class T>
    static T* ComponentOf(engine::SceneObject* o);
    // Leads from a component back to its object, so that AddTo can put the countdown on the object
    // that holds the GameUI_ canvas.
    static engine::SceneObject* ObjectOf(engine::Component* c);
    // Looks only at child 0, so the order of the player's children in the scene decides which of
    // them gets the teleporter.
    static engine::SceneObject* FirstChildOf(engine::SceneObject* o);
    // Picks one sprite out of the settings sheet by its index, counted from 0 as the sheet's at()
    // receives it: 5 for the on look and 6 for the off look. A sheet that fails to load gives
    // nullptr for both, and the order of sprites in the sheet must match these numbers.
    static const engine::Sprite* SettingsSprite(std::size_t index);
};
