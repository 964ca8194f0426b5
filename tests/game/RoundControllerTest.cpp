// The round controller on the game scene: the first screen, the first tap, the end of a round,
// continues, restarts, the focus pause and the review prompt.
#include <string>

#include "GameSceneFixture.h"
#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/RigidBody2D.h"
#include "engine/routine/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextField.h"
#include "game/core/GameController_.h"
#include "game/core/StoredComponents_.h"
#include "game/data/DataController_.h"
#include "game/data/PlayerSaveFile.h"
#include "game/enemies/EnemySpawner_.h"
#include "game/player/PlayerControls_.h"
#include "game/scoring/ScoreController_.h"
#include "game/ui/UIController_.h"

namespace {

using S = StoredComponents_;

// Plays rounds through taps at screen points and direct calls to the controller, then reads the
// outcome from the registry's static entries, the platform fakes and the save file. LaunchToMenu()
// comes first, since StartRound() taps the play button of the main menu.
class Round : public GameSceneFixture {
protected:
    // Reads the registry at the time of the call, as bird() does, so after a restart it gives the
    // new load's controller. A reference kept from before the restart would not follow.
    GameController_& game() { return *S::GameController_; }
    PlayerControls_& bird() { return *S::PlayerControlsScript_; }
    // A tap on the right or left half of the sky, clear of every interface element.
    void TapSky(bool right = true) { Tap(right ? kWidth * 0.75f : kWidth * 0.25f, kHeight * 0.6f); }
    // The point is worked out at the moment of the tap, so an element that is still sliding in
    // should be given time to settle first.
    void TapOn(std::string_view element) {
        const engine::Vec2 p = ScreenPointOf(element);
        Tap(p.x, p.y);
    }
    // Launch for a player who has seen consent and tutorial, and wait for the main menu.
    void LaunchToMenu(int coins = 0) {
        PlayerPastFirstLaunch(coins);
        Launch();
        Frames(2);
    }
    // Two taps with different jobs: the play button brings the bird to life, and the tap in the
    // sky after a short wait starts the round and sets the bird moving. Nothing is asserted here.
    void StartRound() {
        TapOn("PlayButton");
        Seconds(0.3f);
        TapSky();
    }
    // Loads the file from disk again, so it shows what the game has really written, not what
    // DataController_ holds in memory.
    PlayerData SavedData() {
        return PlayerSaveFile((data_ / PlayerSaveFile::kFileName).string()).Load().data;
    }
};

TEST_F(Round, FirstLaunchOpensTheConsentScreenAndRecordsItAtOnce) {
    Launch();
    Frames(1);
    EXPECT_TRUE(Shown(S::PrivacyConsentCanvas_));
    EXPECT_FALSE(Shown(S::TutorialCanvas_));
    EXPECT_FALSE(Shown(S::MainMenu_));
    // Having seen the screen is saved before the player answers, while the consent itself stays
    // false until the agree button is tapped.
    EXPECT_TRUE(SavedData()._hasSeenConsentForm_);
    EXPECT_FALSE(SavedData()._userPrivacyConsent_);
}

TEST_F(Round, APlayerPastConsentAndTutorialStartsInTheMainMenuWithTheirCoins) {
    LaunchToMenu(37);
    EXPECT_TRUE(Shown(S::MainMenu_));
    EXPECT_TRUE(S::UIController_->isMainMenuUIActivated_);
    EXPECT_EQ(S::CoinCountText_->text(), "37");
    EXPECT_FALSE(game()._gameStarted_);
    EXPECT_FALSE(bird()._isPlayerAlive_);
}

// The whole first session: consent, tutorial, menu, a round that ends on the ground, the end of the
// round and a restart straight into the next round.
TEST_F(Round, FirstSessionFromConsentToASecondRound) {
    Launch();
    Frames(1);
    ASSERT_TRUE(Shown(S::PrivacyConsentCanvas_));
    TapOn("PrivacyConsentAgreeButton");
    Seconds(0.3f);
    EXPECT_FALSE(Shown(S::PrivacyConsentCanvas_));
    EXPECT_TRUE(DataController_::_userPrivacyConsent_);
    ASSERT_TRUE(Shown(S::TutorialCanvas_));

    TapOn("CloseTutorialButton");
    Seconds(0.3f);
    EXPECT_FALSE(Shown(S::TutorialCanvas_));
    ASSERT_TRUE(Shown(S::MainMenu_));
    EXPECT_TRUE(SavedData()._hasTutPlayed_);
    Seconds(1.5f);  // the menu panels slide in

    TapOn("PlayButton");
    Seconds(0.3f);
    // Between the play button and the first tap the bird is alive but the round has not started. A
    // continue and a restart lead back to this same waiting state.
    EXPECT_TRUE(bird()._isPlayerAlive_);
    EXPECT_FALSE(game()._gameStarted_);
    EXPECT_TRUE(S::TapHereImage_->activeInHierarchy());
    TapSky();
    EXPECT_TRUE(game()._gameStarted_);
    EXPECT_FALSE(S::TapHereImage_->activeInHierarchy());
    // The side of the tap sets the direction: right of the middle gives a positive x velocity,
    // left of it a negative one, as the second round shows.
    EXPECT_GT(bird()._playerRB_->velocity().x, 0);
    EXPECT_EQ(DataController_::_roundsPlayed, 1);

    // No more taps: the bird falls onto the ground and the round ends.
    for (int i = 0; i < 600 && game()._gameStarted_; ++i) Frames(1);
    // The loop above gives up after 600 frames, so a bird that never lands fails here instead of
    // hanging the test.
    EXPECT_FALSE(game()._gameStarted_);
    EXPECT_FALSE(bird()._isPlayerAlive_);
    // Leaves time for the end-of-round sequence; the restart button has to be interactable before
    // it is tapped below.
    Seconds(6);
    EXPECT_TRUE(S::UIController_->isGameOverUIActivated_);
    EXPECT_TRUE(Shown(S::GameOverUI_));
    EXPECT_EQ(analytics.CountEvents("GameTime"), 1);
    EXPECT_EQ(games.ScorePosts().size(), 1u);
    ASSERT_TRUE(S::RestartButton_->GetComponent<engine::Button>()->interactable());

    TapOn("RestartButton");
    Seconds(1.3f);
    Frames(2);
    // A new scene load that goes straight into a round waiting for its first tap.
    EXPECT_FALSE(DataController_::_restartHome);
    EXPECT_FALSE(S::UIController_->isGameOverUIActivated_);
    EXPECT_TRUE(S::PlayerControlsScript_->_isPlayerAlive_);
    EXPECT_FALSE(S::GameController_->_gameStarted_);
    TapSky(false);
    EXPECT_TRUE(S::GameController_->_gameStarted_);
    EXPECT_LT(S::PlayerControlsScript_->_playerRB_->velocity().x, 0);
    // The counter is static and survives the reload, so the second round brings it to 2.
    EXPECT_EQ(DataController_::_roundsPlayed, 2);
}

TEST_F(Round, ATapOnTheEggButtonDoesNotStartTheRound) {
    LaunchToMenu();
    TapOn("PlayButton");
    Seconds(0.3f);
    TapOn("EggButton");
    Frames(3);
    EXPECT_FALSE(game()._gameStarted_);
    // The tap went to an interface element, so it must neither start the round nor push the bird.
    // The sky tap that follows shows that the controller is still waiting for its first tap.
    EXPECT_FLOAT_EQ(bird()._playerRB_->velocity().x, 0);
    TapSky(false);
    EXPECT_TRUE(game()._gameStarted_);
}

TEST_F(Round, ASecondGameOverEndsAfterOneFrameWithoutCountingAgain) {
    LaunchToMenu();
    StartRound();
    game().GameOver_();
    // The death is counted within the call itself, before a frame has passed.
    EXPECT_EQ(DataController_::_deathCounter_, 1);
    // Called while the first end of round is still under way. The six seconds after it give both
    // sequences time to finish before the counters are read.
    game().GameOver_();
    Seconds(6);
    EXPECT_EQ(DataController_::_deathCounter_, 1);
    EXPECT_EQ(DataController_::_increaseAdRateCounter_, 1);
    EXPECT_EQ(analytics.CountEvents("GameTime"), 1);
}

TEST_F(Round, TheSpawnRateSwitchesOneSecondAfterTheTunedTime) {
    // Set before the launch, so the tuned value is in place when the scene loads.
    remoteConfig.SetInt("IncreaseEnemySpawnRateTime", 3);
    LaunchToMenu();
    StartRound();
    // The loops below wait on the round timer and have no frame limit, so the round must not end
    // on the ground meanwhile.
    bird().SetPlayerGravity_(0);  // keep the bird in the air
    ScoreController_& score = *S::ScoreControllerScript_;
    while (score._gameTimerSeconds_ < 3) Frames(1);
    // With a tuned time of 3 the rate is still slow when the timer reaches 3 and has switched by
    // the time it reaches 4.
    EXPECT_TRUE(game()._isEnemySpawnRateSlow_);
    while (score._gameTimerSeconds_ < 4) Frames(1);
    EXPECT_FALSE(game()._isEnemySpawnRateSlow_);
}

TEST_F(Round, FocusLostInARoundFreezesItUntilTheCountdownEnds) {
    LaunchToMenu();
    StartRound();
    // Keeps the bird from landing, which would end the round and leave nothing to freeze.
    bird().SetPlayerGravity_(0);
    Frames(10);
    run().Focus(false);
    Frames(1);
    EXPECT_TRUE(game()._applicationPauseStatus);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0);
    // Both values are taken after the freeze, so the two seconds that follow must leave the timer
    // exactly where it is.
    const int seconds = S::ScoreControllerScript_->_gameTimerSeconds_;
    const float timer = S::ScoreControllerScript_->_gameTimer_;
    Seconds(2);
    EXPECT_FLOAT_EQ(S::ScoreControllerScript_->_gameTimer_, timer);
    run().Focus(true);
    Seconds(2.5f);  // the countdown clip is 3 s of real time
    // Focus is back, but only 2.5 of the 3 seconds have run, so time still stands. One more second
    // makes 3.5, past the end of the clip.
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0);
    Seconds(1);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1);
    EXPECT_FALSE(game()._applicationPauseStatus);
    // Slightly more than a second, so the whole-second counter has to step at least once, whatever
    // fraction it was frozen at.
    Seconds(1.1f);
    EXPECT_GT(S::ScoreControllerScript_->_gameTimerSeconds_, seconds);
}

TEST_F(Round, FocusLostInTheMenuChangesNothing) {
    LaunchToMenu();
    run().Focus(false);
    Frames(2);
    // The freeze belongs to a started round; in the menu, losing focus sets neither the pause flag
    // nor the time scale.
    EXPECT_FALSE(game()._applicationPauseStatus);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1);
}

TEST_F(Round, AContinueWithCoinsPaysAndWaitsForTheNextFirstTap) {
    LaunchToMenu(12);
    StartRound();
    game().GameOver_();
    Seconds(6);
    game().ContinueGameCoin_();
    // The continue costs 10, so 12 coins leave 2. They are taken at once, while the bird's return
    // needs the wait below.
    EXPECT_EQ(DataController_::_playerCoins_, 2);
    EXPECT_TRUE(game()._hasUsedContinueCoin_);
    Seconds(2.2f);
    EXPECT_FALSE(S::UIController_->isGameOverUIActivated_);
    EXPECT_TRUE(bird()._isPlayerAlive_);
    EXPECT_FALSE(game()._gameStarted_);
    EXPECT_FLOAT_EQ(bird()._playerTransform->position().y, 2);
    TapSky();
    EXPECT_TRUE(game()._gameStarted_);
    // A second coin continue in the same scene load does nothing.
    game().GameOver_();
    Seconds(6);
    game().ContinueGameCoin_();
    EXPECT_EQ(DataController_::_playerCoins_, 2);
}

// The round-end dim goes for the continued round; a double-coins offer the player closed stays
// closed at that round's end (the layout reset places the panel but leaves its scale), until the
// scene reloads.
TEST_F(Round, AContinuedRoundPlaysWithoutTheDimAndAClosedOfferStaysClosed) {
    rewardedVideo.SetLoaded(true);
    rewardedVideo.SetCanShow(true);
    // The game scene places the close button's component itself.
    (*FindInScene("CloseDoubleCoinsButton"))["components"].push_back({{"kind", "CloseDoubleCoinsButtonScript"}});
    LaunchToMenu(12);
    // The offers come from the third round on.
    DataController_::_roundsPlayed = 5;
    StartRound();
    game().GameOver_();
    Seconds(6);
    ASSERT_TRUE(Shown(S::TransitionCanvas));
    // The reference and the rect pointer are kept across the continue, which works because a
    // continue stays in the same scene load.
    engine::Transform& offer = S::DoubleCoinsImage->transform();
    const engine::RectTransform* rect = engine::RectTransform::Of(*S::DoubleCoinsImage);
    ASSERT_NE(rect, nullptr);
    ASSERT_EQ(offer.localScale(), engine::Vec3(1, 1, 1));
    ASSERT_NEAR(rect->anchoredPosition().y, 80, 0.5f);
    ASSERT_TRUE(Click("CloseDoubleCoinsButton"));
    Seconds(0.3f);
    // Closing takes the scale to 0 and leaves the object in place, so scale and position have to
    // be checked separately at the next round end.
    ASSERT_EQ(offer.localScale().x, 0);

    game().ContinueGameCoin_();
    Seconds(2.2f);
    EXPECT_FALSE(Shown(S::TransitionCanvas));
    TapSky();
    ASSERT_TRUE(game()._gameStarted_);
    // The dim is checked again a second into the round, to catch one that comes back late.
    Seconds(1);
    EXPECT_FALSE(Shown(S::TransitionCanvas));

    game().GameOver_();
    Seconds(6);
    EXPECT_TRUE(Shown(S::TransitionCanvas));
    EXPECT_EQ(offer.localScale().x, 0);
    EXPECT_EQ(offer.localScale().y, 0);
    EXPECT_NEAR(rect->anchoredPosition().x, -222, 0.5f);
    EXPECT_NEAR(rect->anchoredPosition().y, 80, 0.5f);
}

TEST_F(Round, AVideoThatFailsAfterShowingStillGrantsTheContinueOncePerSceneLoad) {
    rewardedVideo.SetLoaded(true);
    rewardedVideo.SetCanShow(true);
    // The notices arrive in this order: shown first, then failed. The first is enough to earn the
    // continue.
    rewardedVideo.ScriptShowOutcome({platform::RewardedVideoNotice::Shown(), platform::RewardedVideoNotice::ShowFailed()});
    LaunchToMenu();
    StartRound();
    game().GameOver_();
    Seconds(6);
    game().ContinueGameAd_();
    Seconds(4.5f);
    EXPECT_TRUE(game()._hasPlayedContinueAd_);
    EXPECT_FALSE(S::ContinueButtonAd_->activeSelf());
    EXPECT_TRUE(bird()._isPlayerAlive_);
    TapSky();
    EXPECT_TRUE(game()._gameStarted_);
    game().GameOver_();
    Seconds(6);
    // The requests so far are the baseline. The second call must add none, although the video is
    // still loaded and allowed to show.
    const auto calls = rewardedVideo.ShowRequests();
    game().ContinueGameAd_();
    EXPECT_EQ(rewardedVideo.ShowRequests(), calls);
}

TEST_F(Round, AVideoNeverReportedShownGivesTheButtonsBackAndNoContinue) {
    rewardedVideo.SetLoaded(true);
    rewardedVideo.SetCanShow(true);
    // No show outcome is scripted here, so the game gets no notice that the video was shown.
    LaunchToMenu();
    StartRound();
    game().GameOver_();
    Seconds(6);
    // Switches the buttons off first, so that finding the restart button interactable at the end
    // proves the failed video gave them back.
    S::UIController_->DeactivateEndGameButtons_();
    game().ContinueGameAd_();
    Seconds(2.2f);
    EXPECT_FALSE(game()._hasPlayedContinueAd_);
    EXPECT_TRUE(S::UIController_->isGameOverUIActivated_);
    EXPECT_TRUE(S::RestartButton_->GetComponent<engine::Button>()->interactable());
}

TEST_F(Round, HomeReloadsIntoTheMainMenu) {
    LaunchToMenu();
    StartRound();
    game().GameOver_();
    Seconds(6);
    TapOn("HomeButton");
    Seconds(1.3f);
    Frames(2);
    // This flag tells the two reloads apart: true leads to the main menu, false straight into a
    // waiting round.
    EXPECT_TRUE(DataController_::_restartHome);
    EXPECT_TRUE(Shown(S::MainMenu_));
    EXPECT_FALSE(S::PlayerControlsScript_->_isPlayerAlive_);
}

// The first two fields go into the save file before the launch; the last is the expected outcome.
struct ReviewCase {
    int highScore;
    int deathCounter;
    bool requested;
};

class ReviewPrompt : public Round, public ::testing::WithParamInterface<ReviewCase> {};

TEST_P(ReviewPrompt, IsRequestedOnlyAbove500WithDeaths) {
    PlayerData d;
    d._hasSeenConsentForm_ = true;
    d._hasTutPlayed_ = true;
    d._highScore_ = GetParam().highScore;
    d._deathCounter_ = GetParam().deathCounter;
    d._purchasedSkinList_ = StartingPurchasedSkinList();
    d._lastDailyRewardClaim = DataController_::InitialDailyRewardClaim();
    d._dailyRewardClaims = 5;
    // Written before Launch(), so the game starts from these values.
    ASSERT_TRUE(PlayerSaveFile((data_ / PlayerSaveFile::kFileName).string()).Save(d).ok);
    Launch();
    Frames(5);
    // The same outcome is checked in three places: the request to the platform, the flag in memory
    // and the flag on disk.
    EXPECT_EQ(review.PrepareRequests(), GetParam().requested ? 1 : 0);
    EXPECT_EQ(DataController_::_hasRequestedReview_, GetParam().requested);
    EXPECT_EQ(SavedData()._hasRequestedReview_, GetParam().requested);
}

// The score limit is exclusive: 500 is not enough and 501 is. With 501 but no deaths there is
// still no request.
INSTANTIATE_TEST_SUITE_P(Scores, ReviewPrompt,
                         ::testing::Values(ReviewCase{500, 3, false}, ReviewCase{501, 3, true}, ReviewCase{501, 0, false}));

TEST_F(Round, AFailedReviewPreparationIsTriedAgainAtTheNextSceneLoad) {
    // Scripted ahead of the launch, because the prompt is prepared in the first frames of the
    // scene.
    review.ScriptPrepare(platform::ReviewErrorCode::NoPresenter);
    PlayerData d;
    d._hasSeenConsentForm_ = true;
    d._hasTutPlayed_ = true;
    // 900 points and one death meet both conditions, so only the scripted error stands in the way.
    d._highScore_ = 900;
    d._deathCounter_ = 1;
    d._purchasedSkinList_ = StartingPurchasedSkinList();
    d._lastDailyRewardClaim = DataController_::InitialDailyRewardClaim();
    ASSERT_TRUE(PlayerSaveFile((data_ / PlayerSaveFile::kFileName).string()).Save(d).ok);
    Launch();
    Frames(3);
    // A failed preparation never reaches the launch step and leaves the flag false, which is what
    // allows another try.
    EXPECT_EQ(review.LaunchRequests(), 0);
    EXPECT_FALSE(DataController_::_hasRequestedReview_);
    review.ScriptPrepare(platform::ReviewErrorCode::NoError);
    S::GameController_->RestartGame_();
    Seconds(1.2f);
    Frames(3);
    // One failed preparation from the first load and one good one after the restart make two, but
    // only the second leads to a launch and sets the flag.
    EXPECT_EQ(review.PrepareRequests(), 2);
    EXPECT_EQ(review.LaunchRequests(), 1);
    EXPECT_TRUE(DataController_::_hasRequestedReview_);
}

}  // namespace
