// The game as built: its own title and game scenes, templates and animators, played headless from
// a first launch through a round, its end and a restart.
#include <string>

#include "GameSceneFixture.h"
#include "engine/app/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/RigidBody2D.h"
#include "engine/ui/Button.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextField.h"
#include "game/core/GameController_.h"
#include "game/core/StoredComponents_.h"
#include "game/data/DataController_.h"
#include "game/data/PlayerSaveFile.h"
#include "game/player/PlayerControls_.h"
#include "game/ui/UIController_.h"

namespace {

using S = StoredComponents_;

class GameContent : public GameSceneFixture {
protected:
    void TapOn(std::string_view element) {
        const engine::Vec2 p = ScreenPointOf(element);
        Tap(p.x, p.y);
    }
    // A tap in the open sky on one half of the screen.
    void TapSky(bool right) { Tap(right ? kWidth * 0.7f : kWidth * 0.3f, kHeight * 0.55f); }
    PlayerData OnDisk() { return PlayerSaveFile(data_ / PlayerSaveFile::kFileName).Load().data; }
    int NullReports() { return run().LogCount(engine::LogLevel::Error, "THIS OBJECT REFERENCE IS NULL"); }
};

TEST_F(GameContent, TheTitleLeadsIntoTheGameSceneWithEveryLookupFilled) {
    LaunchBuiltContent("Title");
    for (int i = 0; i < 900 && run().app().scenes().activeName() != "Game"; ++i) Frames(1);
    ASSERT_EQ(run().app().scenes().activeName(), "Game");
    Frames(2);
    EXPECT_EQ(NullReports(), 0);
    EXPECT_EQ(run().LogCount(engine::LogLevel::Error, ""), 0);
    EXPECT_TRUE(Shown(S::PrivacyConsentCanvas_));
    EXPECT_TRUE(OnDisk()._hasSeenConsentForm_);
    // Every word image of the language was found and put in place.
    EXPECT_EQ(run().LogCount("Fix translation"), 0);
    const engine::Image* play = S::PlayButton_->GetComponent<engine::Image>();
    ASSERT_NE(play->sprite(), nullptr);
    EXPECT_EQ(play->sprite()->name(), "PlayButton");
    EXPECT_EQ(play->sprite()->sheet().path(), "Art/UI/Translations/english");
    // The purchase confirmation is in the scene (the registry finds it) but closed until a skin is tapped.
    ASSERT_NE(S::SkinPurchaseConfirmationImage_, nullptr);
    EXPECT_FALSE(S::SkinPurchaseConfirmationImage_->activeSelf());
}

TEST_F(GameContent, AFirstSessionFromConsentToASecondRound) {
    LaunchBuiltContent("Game");
    Frames(2);
    ASSERT_EQ(NullReports(), 0);
    ASSERT_TRUE(Shown(S::PrivacyConsentCanvas_));
    Seconds(1.2f);  // the fade in
    TapOn("PrivacyConsentAgreeButton");
    Seconds(0.3f);
    EXPECT_TRUE(DataController_::_userPrivacyConsent_);
    ASSERT_TRUE(Shown(S::TutorialCanvas_));

    TapOn("CloseTutorialButton");
    Seconds(0.3f);
    ASSERT_TRUE(Shown(S::MainMenu_));
    EXPECT_TRUE(OnDisk()._hasTutPlayed_);
    Seconds(1.5f);

    TapOn("PlayButton");
    Seconds(0.3f);
    ASSERT_TRUE(S::PlayerControlsScript_->_isPlayerAlive_);
    EXPECT_FALSE(S::GameController_->_gameStarted_);
    TapSky(true);
    ASSERT_TRUE(S::GameController_->_gameStarted_);
    Frames(2);
    EXPECT_GT(S::PlayerControlsScript_->_playerRB_->velocity().x, 0);

    for (int i = 0; i < 1200 && S::GameController_->_gameStarted_; ++i) Frames(1);
    ASSERT_FALSE(S::GameController_->_gameStarted_);
    EXPECT_FALSE(S::PlayerControlsScript_->_isPlayerAlive_);
    engine::Button* restart = S::RestartButton_->GetComponent<engine::Button>();
    // The end-of-round sequence makes the buttons wait, then gives them back after the tally.
    for (int i = 0; i < 300 && !S::UIController_->isGameOverUIActivated_; ++i) Frames(1);
    ASSERT_TRUE(S::UIController_->isGameOverUIActivated_);
    EXPECT_FALSE(restart->interactable());
    for (int i = 0; i < 1800 && !restart->interactable(); ++i) Frames(1);
    ASSERT_TRUE(restart->interactable());
    EXPECT_TRUE(Shown(S::GameOverUI_));
    EXPECT_EQ(analytics.CountEvents("GameTime"), 1);
    EXPECT_EQ(OnDisk()._roundsPlayed, 1);

    TapOn("RestartButton");
    Seconds(1.3f);
    Frames(3);
    EXPECT_EQ(NullReports(), 0);
    EXPECT_FALSE(S::UIController_->isGameOverUIActivated_);
    ASSERT_TRUE(S::PlayerControlsScript_->_isPlayerAlive_);
    EXPECT_FALSE(S::GameController_->_gameStarted_);
    Seconds(1.1f);  // the fade panel covers the screen (and takes taps) while the scene fades in
    TapSky(false);
    EXPECT_TRUE(S::GameController_->_gameStarted_);
    EXPECT_EQ(DataController_::_roundsPlayed, 2);
}

}  // namespace
