// The menu and HUD controller: slides and growth, the screens and their flags, the back key.
#include <string>

#include "GameSceneFixture.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/core/GameController_.h"
#include "game/core/StoredComponents_.h"
#include "game/data/DataController_.h"
#include "game/ui/UIController_.h"

namespace {

using S = StoredComponents_;

// The result of Of is used without a check, so the object must have a RectTransform.
engine::Vec2 At(engine::SceneObject* o) { return engine::RectTransform::Of(*o)->anchoredPosition(); }

// A bare interface element to slide around, and a component that owns the routines.
class Slides : public ::testing::Test {
protected:
    // MoveUIElements_ and IncreaseUIElementScale_ only return routines; a component has to start
    // them, and this empty one does nothing else.
    class Host : public engine::Component {
        ENGINE_COMPONENT(Host)
    };
    // The canvas comes first because the panel is created below its transform.
    Slides() {
        canvasObject = run.world().CreateObject("Canvas");
        canvasObject->AddComponent<engine::Canvas>();
        element = run.world().CreateObject("Panel", &canvasObject->transform());
        rect = &engine::RectTransform::Ensure(*element);
        host = canvasObject->AddComponent<Host>();
    }
    // Declared before the pointers, which come from this run's world; the fixture never deletes
    // them itself.
    engine::HeadlessRun run;
    engine::SceneObject* canvasObject;
    engine::SceneObject* element;
    engine::RectTransform* rect;
    Host* host;
};

struct SlideCase {
    const char* what;
    engine::Vec2 start;
    engine::Vec2 target;
    // Units per second on each axis: 100 over a frame of 0.1 s is a step of 10.
    float speed;
    float frame;              // seconds of the one frame after the start
    engine::Vec2 afterStart;  // where the start call (its first step, 0 s) leaves it
    engine::Vec2 afterFrame;
};

class SlideSteps : public Slides, public ::testing::WithParamInterface<SlideCase> {};

TEST_P(SlideSteps, MoveByTheFramesStepAndStopOnTheTarget) {
    const SlideCase& c = GetParam();
    rect->SetAnchoredPosition(c.start);
    run.Step(1, 0.1f);  // a first frame, so the slide's first step sees a real frame time
    // StartRoutine takes the first step at once, using the 0.1 s of the frame just run. At a speed
    // of 100 the element has therefore moved 10 units before the next Step.
    host->StartRoutine(UIController_::MoveUIElements_(element, c.target.x, c.target.y, c.speed));
    EXPECT_NEAR(At(element).x, c.afterStart.x, 1e-3f) << c.what;
    EXPECT_NEAR(At(element).y, c.afterStart.y, 1e-3f) << c.what;
    // The second step uses the case's own frame time. In the overshoot case 0.25 s asks for 25
    // units from x = 10, which would be 35, so the slide has to stop at 30.
    run.Step(1, c.frame);
    EXPECT_NEAR(At(element).x, c.afterFrame.x, 1e-3f) << c.what;
    EXPECT_NEAR(At(element).y, c.afterFrame.y, 1e-3f) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SlideSteps,
    ::testing::Values(
        // Both axes within 0.01: ends at once, left where it is.
        SlideCase{"within", {0.005f, -0.008f}, {0, 0}, 100, 0.1f, {0.005f, -0.008f}, {0.005f, -0.008f}},
        // One axis within 0.01 but not on it still moves and lands exactly on its target.
        SlideCase{"one axis close", {0.005f, 0}, {0, 100}, 100, 0.1f, {0, 10}, {0, 20}},
        // A long frame never passes the target.
        SlideCase{"overshoot", {0, 0}, {30, -30}, 100, 0.25f, {10, -10}, {30, -30}},
        // Diagonal: both axes by the same step, each stopping at its own target.
        SlideCase{"diagonal", {0, 0}, {15, 40}, 100, 0.1f, {10, 10}, {15, 20}},
        SlideCase{"one axis only", {5, 5}, {5, 200}, 100, 0.1f, {5, 15}, {5, 25}}),
    [](const auto& test) { return std::to_string(test.index); });

TEST_F(Slides, AScaleUpFromOneOrMoreSetsExactlyOneAtOnce) {
    element->transform().SetLocalScale({1.3f, 1.3f, 2});
    // No frame runs between the start and the check, so the first step alone must set the scale.
    // It also replaces the z of 2, not just x and y.
    host->StartRoutine(UIController_::IncreaseUIElementScale_(element, 2));
    EXPECT_EQ(element->transform().localScale(), engine::Vec3(1, 1, 1));
    element->transform().SetLocalScale({0, 0, 1});
    // The first step inside the next StartRoutine needs a known frame time; this frame sets it to
    // 0.1 s.
    run.Step(1, 0.1f);
    host->StartRoutine(UIController_::IncreaseUIElementScale_(element, 2));
    // A rate of 2 adds 0.2 per 0.1 s: one step at the start and one in this frame make 0.4.
    run.Step(1, 0.1f);
    EXPECT_NEAR(element->transform().localScale().x, 0.4f, 1e-4f);
    // Ten more steps of 0.2 would reach 2.4, so ending on exactly 1 shows that the growth stops
    // there.
    run.Step(10, 0.1f);
    EXPECT_EQ(element->transform().localScale(), engine::Vec3(1, 1, 1));
}

class Screens : public GameSceneFixture {
protected:
    // Looks the controller up on each call, because a restart loads the scene again and a
    // reference kept from before would be out of date.
    UIController_& ui() { return *S::UIController_; }
    // Hides the fixture's own Launch, so the call inside has to be qualified; without that it
    // would call itself without end. The player's state is prepared before the scene starts.
    void Launch(int coins = 0) {
        PlayerPastFirstLaunch(coins);
        GameSceneFixture::Launch();
        Frames(2);
    }
};

TEST_F(Screens, ARoundEndShownTwiceStartsNothingTheSecondTime) {
    Launch();
    EXPECT_FALSE(ui().ActivateEndGameUI_().empty());
    EXPECT_TRUE(ui().isGameOverUIActivated_);
    // With isGameOverUIActivated_ already set, the second call must return nothing to wait for.
    EXPECT_TRUE(ui().ActivateEndGameUI_().empty());
    Seconds(2);
    // One showing makes two thuds; a second set of routines would raise the count.
    EXPECT_EQ(Plays("Audio/ArrowThud"), 2);
    EXPECT_EQ(S::GameOverImage_->transform().localScale(), engine::Vec3(1, 1, 1));
}

TEST_F(Screens, TheBackKeyClosesOnlyTheTopmostScreen) {
    Launch();
    ui().OpenShop_();
    ui().ActivateSkinPurchaseConfirmationScreen_();
    run().Back();
    // Back is handled in a frame, so each press is followed by one before the flags are read.
    Frames(1);
    EXPECT_FALSE(ui()._isSkinConfirmationActive);
    EXPECT_TRUE(ui()._isShopActive);
    run().Back();
    Frames(1);
    EXPECT_FALSE(ui()._isShopActive);
    EXPECT_TRUE(ui().isMainMenuUIActivated_);
    // Back closes screens without the click sound that their buttons would make.
    EXPECT_EQ(Plays("Audio/ButtonClick2"), 0);
}

TEST_F(Screens, TheBackKeyLeavesConsentAndWaitsForTheEndOfRoundButtons) {
    Launch();
    ui().ActivatePrivacyConsentCanvas_();
    run().Back();
    Frames(1);
    EXPECT_TRUE(ui()._isPrivacyConsentActive_);
    // Consent swallows the back key, so it has to be closed before the end of the round can be
    // tried.
    ui().DeactivatePrivacyConsentCanvas_();
    ui().ActivateEndGameUI_();
    Frames(1);
    run().Back();
    Frames(1);
    // The same wait is long enough for the scene to reload after the second press below, so a
    // restart wrongly begun here would show.
    Seconds(1.2f);
    EXPECT_TRUE(ui().isGameOverUIActivated_);  // the buttons were not interactable yet: no restart
    ui().ActivateEndGameButtons_();
    run().Back();
    Seconds(1.2f);
    Frames(2);
    EXPECT_FALSE(S::UIController_->isGameOverUIActivated_);  // a new scene load
    // Back at the end of a round takes the way home, not the one to a new round.
    EXPECT_TRUE(DataController_::_restartHome);
}

TEST_F(Screens, ClosingTheShopOverTheRoundEndKeepsTheMenuAway) {
    Launch();
    ui().ActivateEndGameUI_();
    ui().OpenShop_();
    // Closing the shop normally brings the main menu back; while the round end is up it must not,
    // or the menu would lie over the results.
    ui().CloseShop_();
    EXPECT_FALSE(ui().isMainMenuUIActivated_);
    EXPECT_FALSE(Shown(S::MainMenu_));
}

TEST_F(Screens, ConsentOpenedFromSettingsReturnsToTheMainMenu) {
    Launch();
    ui().OpenSettings_();
    // Opening consent closes the settings for good: closing it leads to the main menu, unlike the
    // tutorial, which returns to the settings.
    ui().ActivatePrivacyConsentCanvas_();
    EXPECT_FALSE(ui()._isSettingsActivated_);
    EXPECT_FALSE(Shown(S::SettingsCanvas_));
    EXPECT_FALSE(ui().isMainMenuUIActivated_);
    ui().DeactivatePrivacyConsentCanvas_();
    EXPECT_TRUE(ui().isMainMenuUIActivated_);
    EXPECT_FALSE(ui()._isSettingsActivated_);
    EXPECT_TRUE(Interactable(S::TutorialButton_));
}

TEST_F(Screens, TheTutorialFromSettingsGoesBackToSettings) {
    Launch();
    ui().OpenSettings_();
    // The argument true makes CloseTutorial_ reopen the settings instead of ending on the main
    // menu.
    ui().OpenTutorial_(true);
    EXPECT_FALSE(ui()._isSettingsActivated_);
    EXPECT_TRUE(Shown(S::TutorialCanvas_));
    EXPECT_FALSE(ui().isMainMenuUIActivated_);
    ui().CloseTutorial_();
    EXPECT_TRUE(ui()._isSettingsActivated_);
    EXPECT_FALSE(Shown(S::TutorialCanvas_));
}

// The pair holds a screen width, to go with a height of 1000, and the title's expected y.
class DailyRewardTitle : public Screens, public ::testing::WithParamInterface<std::pair<int, float>> {};

TEST_P(DailyRewardTitle, SitsLowerOnNarrowScreens) {
    Launch();
    // With this height the width gives the aspect ratio in thousandths: 1400 is 1.4 and still
    // wide, 1390 is 1.39 and narrow.
    run().Resize(GetParam().first, 1000);
    Frames(2);
    ui().ActivateDailyRewardsMenu();
    // Long enough for the slides to finish; the checks below are on resting positions.
    Seconds(2);
    EXPECT_FLOAT_EQ(At(S::DailyRewardsTitleImage).y, GetParam().second);
    EXPECT_EQ(At(S::DailyRewardsBottomUI), engine::Vec2(542, -45));
    // A slide may end up to 0.01 short of its target.
    EXPECT_NEAR(At(S::DailyRewardsPanelsContainer).y, 0, 0.01f);
}

// An aspect ratio of exactly 1.4 counts as wide.
INSTANTIATE_TEST_SUITE_P(Aspect, DailyRewardTitle,
                         ::testing::Values(std::pair{1400, -170.0f}, std::pair{1390, -250.0f}));

TEST_F(Screens, TheMainMenuSlidesAwayAndItsCanvasGoesSevenSecondsLater) {
    Launch();
    // The menu has to finish its own entrance first, so that the slide away starts from rest at
    // (0, 0).
    Seconds(1.5f);
    EXPECT_EQ(At(S::MainMenuImage_), engine::Vec2(0, 0));
    S::GameController_->StartGame_();
    // Half a second short of the seven: the slides are over and the parts are off at their
    // targets, but the canvas must still be shown.
    Seconds(6.5f);
    EXPECT_TRUE(Shown(S::MainMenu_));
    EXPECT_EQ(At(S::MainMenuImage_), engine::Vec2(0, 2000));
    EXPECT_EQ(At(S::MainMenuBottomUI_), engine::Vec2(0, -500));
    // Brings the total to 7.1 s, just past the moment when the canvas is hidden.
    Seconds(0.6f);
    EXPECT_FALSE(Shown(S::MainMenu_));
}

TEST_F(Screens, EndOfRoundButtonsFollowTheirConditions) {
    // Set before the launch because the game tries a silent sign-in at the start, which could
    // otherwise enable the leaderboard button.
    games.ScriptSignIn(false);
    Launch();
    // Everything is switched off first, so a button found on later was enabled by
    // ActivateEndGameButtons_ and not left on from the launch.
    ui().DeactivateEndGameButtons_();
    for (engine::SceneObject* b : {S::RestartButton_, S::HomeButton_, S::ContinueButtonAd_, S::ContinueButtonCoin_,
                                   S::LeaderboardButton_, S::DoubleCoinsButton}) {
        EXPECT_FALSE(Interactable(b)) << b->name();
    }
    // A continue by video already used in this round keeps that button off, while the one paid
    // with coins stays available.
    S::GameController_->_hasPlayedContinueAd_ = true;
    ui().ActivateEndGameButtons_();
    EXPECT_TRUE(Interactable(S::RestartButton_));
    EXPECT_TRUE(Interactable(S::DoubleCoinsButton));
    EXPECT_TRUE(Interactable(S::ContinueButtonCoin_));
    EXPECT_FALSE(Interactable(S::ContinueButtonAd_));
    EXPECT_FALSE(Interactable(S::LeaderboardButton_));  // not signed in
    DataController_::_signedInGoogle = true;
    // The conditions are read when this is called, so a changed sign-in flag needs a second call
    // to reach the button.
    ui().ActivateEndGameButtons_();
    EXPECT_TRUE(Interactable(S::LeaderboardButton_));
}

TEST_F(Screens, TheRewardOffersNeedAShowableVideo) {
    Launch();
    // No video has been made ready yet, so the offer must be hidden.
    ui().CheckRewardAdButtonsStatus();
    EXPECT_FALSE(S::ContinueButtonsSignPostImage->activeSelf());
    rewardedVideo.SetLoaded(true);
    rewardedVideo.SetCanShow(true);
    // The offer is not refreshed by the video's state in this test; the check has to be run again
    // after the change.
    ui().CheckRewardAdButtonsStatus();
    EXPECT_TRUE(S::ContinueButtonsSignPostImage->activeSelf());
    // Gives the double-coins image time to reach its place before the exact comparison.
    Seconds(1);
    EXPECT_EQ(At(S::DoubleCoinsImage), engine::Vec2(-222, 80));
}

}  // namespace
