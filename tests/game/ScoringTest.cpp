// The end-of-round tally and coin payment, and the double-coins offer.
#include <limits>
#include <string>

#include "GameSceneFixture.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/app/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextField.h"
#include "game/core/GameController_.h"
#include "game/core/StoredComponents_.h"
#include "game/data/CoinCountController_.h"
#include "game/data/DataController_.h"
#include "game/data/PlayerSaveFile.h"
#include "game/scoring/ScoreController_.h"
#include "game/ui/UIController_.h"

namespace {

using S = StoredComponents_;

// Tests built on this skip the playing: LaunchIntoARound opens a round, SetScore plants its
// numbers, GameOver_ runs the real tally over them, and OnDisk reads the save file afresh so the
// stored values can be compared with the ones in memory.
class Tally : public GameSceneFixture {
protected:
    ScoreController_& score() { return *S::ScoreControllerScript_; }
    void LaunchIntoARound(int coins = 0) {
        PlayerPastFirstLaunch(coins);
        Launch();
        Frames(2);
        S::GameController_->StartGame_();
        Tap(kWidth * 0.75f, kHeight * 0.6f);
    }
    // The round's score as kills and seconds would have made it.
    void SetScore(int seconds, std::map<std::uint8_t, std::uint32_t> kills) {
        // The half second keeps the float timer clear of both neighbouring whole seconds, so it
        // still agrees with the whole count set on the next line.
        score()._gameTimer_ = static_cast<float>(seconds) + 0.5f;
        score()._gameTimerSeconds_ = seconds;
        score()._killScore_ = 0;
        for (auto& [level, count] : kills) {
            // Only the levels passed in are overwritten; any other level keeps the count it had,
            // though the kill score restarts from zero. Pass every level that already has kills,
            // or the two disagree.
            score()._scoreDictionary_[level] = count;
            // A kill is worth ten times its streak level: {1, 2} and {2, 1} give 2 * 10 + 1 * 20 =
            // 40.
            score()._killScore_ += static_cast<int>(count) * level * 10;
        }
        score()._totalScore_ = seconds + score()._killScore_;
    }
    PlayerData OnDisk() { return PlayerSaveFile(data_ / PlayerSaveFile::kFileName).Load().data; }
};

TEST_F(Tally, CountsSecondsThenEveryStreakLevelAndPaysOneCoinPer50Points) {
    LaunchIntoARound(4);
    S::GameController_->PauseGame_(true);  // stop the clock where the test sets it
    // Set by hand so that GameOver_ ends a round marked as running, whatever the pause did to the
    // flag.
    S::GameController_->_gameStarted_ = true;
    // 65 seconds and 40 for the kills make 105 points.
    SetScore(65, {{1, 2}, {2, 1}});
    S::GameController_->GameOver_();
    Seconds(0.5f + 0.5f + 0.8f + 0.2f + 0.4f);
    EXPECT_EQ(S::GameOverTimeText_->text(), "Time: 01:05");
    EXPECT_TRUE(S::GameOverTimeText_->enabled());
    // One count per frame at most: 65 seconds, then 20 and 10 steps for the two kill levels.
    Seconds(3);
    EXPECT_EQ(S::GameOverScoreText_->text(), "105");
    EXPECT_EQ(S::Plus10Text_->text(), "x2");
    EXPECT_EQ(S::Plus20Text_->text(), "x1");
    // A streak level without kills still gets its row, counted as x0.
    EXPECT_EQ(S::Plus50Text_->text(), "x0");
    EXPECT_TRUE(S::Plus50Iamge_->activeSelf());
    EXPECT_EQ(Plays("Audio/DrumRoll/DrumRollMiddle"), 1);
    EXPECT_EQ(Plays("Audio/DrumRoll/DrumRollEnd"), 1);
    EXPECT_EQ(DataController_::_highScore_, 105);
    EXPECT_EQ(S::HighScoreText_->text(), "105");
    EXPECT_TRUE(S::FireworksParticles_->isPlaying());
    EXPECT_EQ(Plays("Audio/HighScoreSound"), 1);
    Seconds(4);
    // 105 points hold two whole fifties, so the 4 coins become 6 and the last 5 points pay
    // nothing. The coin sound below plays once per coin.
    EXPECT_EQ(DataController_::_playerCoins_, 6);
    EXPECT_EQ(Plays("Audio/CoinCollection"), 2);
    EXPECT_EQ(OnDisk()._playerCoins_, 6);
    EXPECT_EQ(OnDisk()._highScore_, 105);
    ASSERT_FALSE(games.ScorePosts().empty());
    EXPECT_EQ(games.ScorePosts().back().score, 105);  // the stored high score, after the tally
}

// A payment of many coins counts them one by one on screen but writes the save once it is over;
// however the player leaves in the middle, every coin already counted is on disk.
enum class Leave { LoseFocus, Quit, ReloadScene, StayToTheEnd };

// Each way of leaving is a separate run of the same half-finished payment.
class TallyLeft : public Tally, public ::testing::WithParamInterface<Leave> {};

TEST_P(TallyLeft, KeepsEveryCoinAlreadyCounted) {
    LaunchIntoARound(4);
    S::GameController_->PauseGame_(true);
    S::GameController_->_gameStarted_ = true;
    SetScore(0, {{5, 20}});  // 1000 points: 20 coins
    S::GameController_->GameOver_();
    const auto counter = [] { return S::CoinCountText_ ? S::CoinCountText_->text() : std::string(); };
    // The frame cap makes a payment that stalls fail the assertion below instead of hanging the
    // test.
    int frames = 0;
    while (DataController_::_playerCoins_ < 4 + 8 && ++frames < 60 * 30) Frames(1);
    ASSERT_EQ(DataController_::_playerCoins_, 12);
    EXPECT_EQ(counter(), "12");               // shown coin by coin
    EXPECT_EQ(OnDisk()._playerCoins_, 4);     // not written per coin
    // The payment is caught at 8 of its 20 coins, while the file still says 4, so a match further
    // down can only come from a save made during or after this step.
    switch (GetParam()) {
        case Leave::LoseFocus: run().Focus(false); Frames(1); break;
        case Leave::Quit: Quit(); break;
        case Leave::ReloadScene: run().app().scenes().Load("Game"); Frames(2); break;
        case Leave::StayToTheEnd: Seconds(6); break;
    }
    // Read again rather than assumed to be 12, because more coins may be counted while the player
    // leaves. The file has to match the balance as it stands now.
    const int counted = DataController_::_playerCoins_;
    EXPECT_GE(counted, 12);
    EXPECT_EQ(OnDisk()._playerCoins_, counted);
    if (GetParam() == Leave::StayToTheEnd) {
        EXPECT_EQ(counted, 24);
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, TallyLeft,
                         ::testing::Values(Leave::LoseFocus, Leave::Quit, Leave::ReloadScene, Leave::StayToTheEnd));

// A balance at the top of what it can hold stays there, on screen and on disk, instead of wrapping
// round to a debt of two billion.
TEST_F(Tally, ARichPlayersCoinsStopAtTheLargestBalance) {
    // Three coins below the limit, a payment of 20 has room for only 3; plain addition would
    // overflow by 17.
    constexpr int kMost = std::numeric_limits<int>::max();
    LaunchIntoARound(kMost - 3);
    S::GameController_->PauseGame_(true);
    S::GameController_->_gameStarted_ = true;
    SetScore(0, {{5, 20}});  // 20 coins
    S::GameController_->GameOver_();
    Seconds(20);
    EXPECT_EQ(DataController_::_playerCoins_, kMost);
    EXPECT_EQ(OnDisk()._playerCoins_, kMost);
    EXPECT_EQ(S::CoinCountText_->text(), "2.1B");
}

TEST_F(Tally, AScoreBelowTheStoredHighScoreIsNoNewOne) {
    PlayerData d;
    d._hasSeenConsentForm_ = true;
    d._hasTutPlayed_ = true;
    d._highScore_ = 300;
    d._purchasedSkinList_ = StartingPurchasedSkinList();
    d._lastDailyRewardClaim = DataController_::InitialDailyRewardClaim();
    d._dailyRewardClaims = 5;
    // The save is written before Launch so that the game starts with 300 already stored as its
    // high score.
    ASSERT_TRUE(PlayerSaveFile(data_ / PlayerSaveFile::kFileName).Save(d).ok);
    Launch();
    Frames(2);
    // 30 points against the stored 300: the check must return false, leave the record alone and
    // send no event.
    SetScore(30, {});
    EXPECT_FALSE(score().CheckHighScore_());
    EXPECT_EQ(DataController_::_highScore_, 300);
    EXPECT_EQ(analytics.CountEvents("NewHighScore"), 0);
}

struct PaymentCase {
    int score;
    int coins;
};

class Payment : public Tally, public ::testing::WithParamInterface<PaymentCase> {};

// The payment is started directly, without a game over, so only the division is tested. The whole
// score is passed as seconds with no kills.
TEST_P(Payment, PaysWholeMultiplesOf50) {
    PlayerPastFirstLaunch();
    Launch();
    Frames(2);
    SetScore(GetParam().score, {});
    score().StartCreateCoinsBasedOnScore();
    Seconds(5);
    EXPECT_EQ(DataController_::_playerCoins_, GetParam().coins);
}

// 49 and 50 sit on either side of the first coin, 149 is one point short of a third, and 250
// divides exactly.
INSTANTIATE_TEST_SUITE_P(Scores, Payment,
                         ::testing::Values(PaymentCase{49, 0}, PaymentCase{50, 1}, PaymentCase{149, 2}, PaymentCase{250, 5}));

class DoubleCoins : public Tally {
protected:
    // Opens the end screen without playing a round. The video is made available before launch, so
    // the offer has something to show; a test that wants it missing takes it away afterwards.
    void ReachTheOffer() {
        rewardedVideo.SetLoaded(true);
        rewardedVideo.SetCanShow(true);
        PlayerPastFirstLaunch();
        Launch();
        Frames(2);
        S::UIController_->ActivateEndGameUI_();
        Seconds(1.5f);
        S::UIController_->ActivateEndGameButtons_();
    }
};

TEST_F(DoubleCoins, AFinishedVideoPays20CoinsOneByOne) {
    ReachTheOffer();
    // The notices arrive in this order once the show is requested; Finished is the one that the
    // early-closed case lacks.
    rewardedVideo.ScriptShowOutcome({platform::RewardedVideoNotice::Shown(), platform::RewardedVideoNotice::Finished(1, "r"),
                                     platform::RewardedVideoNotice::Closed(true)});
    ASSERT_TRUE(Click("DoubleCoinsButton"));
    EXPECT_EQ(analytics.CountEvents("AdCoins"), 1);
    Seconds(2.5f + 0.5f + 2.0f);
    const int partway = DataController_::_playerCoins_;
    EXPECT_GT(partway, 0);
    EXPECT_LT(partway, 20);
    // Unlike the score payment, whose save waits for the end, here the file already holds the
    // partial count.
    EXPECT_EQ(PlayerSaveFile(data_ / PlayerSaveFile::kFileName).Load().data._playerCoins_, partway);
    Seconds(4);
    EXPECT_EQ(DataController_::_playerCoins_, 20);
    EXPECT_TRUE(S::GameController_->_hasDoubledCoins);
    EXPECT_TRUE(S::RestartButton_->GetComponent<engine::Button>()->interactable());
}

TEST_F(DoubleCoins, AVideoClosedEarlyPaysNothingAndCanBeTriedAgain) {
    ReachTheOffer();
    // No Finished notice, and Closed carries false: no coins are paid, and the doubled flag stays
    // unset so the offer remains open.
    rewardedVideo.ScriptShowOutcome({platform::RewardedVideoNotice::Shown(), platform::RewardedVideoNotice::Closed(false)});
    ASSERT_TRUE(Click("DoubleCoinsButton"));
    Seconds(3);
    EXPECT_EQ(DataController_::_playerCoins_, 0);
    EXPECT_FALSE(S::GameController_->_hasDoubledCoins);
    EXPECT_TRUE(S::DoubleCoinsButton->GetComponent<engine::Button>()->interactable());
    EXPECT_TRUE(S::HomeButton_->GetComponent<engine::Button>()->interactable());
}

TEST_F(DoubleCoins, NoVideoGivesTheButtonsBackAfterTheDelay) {
    ReachTheOffer();
    // Withdrawn only after the offer is on screen, so the click finds no video. The buttons lock
    // at once, come back within a quarter second, and no show is requested.
    rewardedVideo.SetLoaded(false);
    ASSERT_TRUE(Click("DoubleCoinsButton"));
    EXPECT_FALSE(S::HomeButton_->GetComponent<engine::Button>()->interactable());
    Seconds(0.25f);
    EXPECT_TRUE(S::HomeButton_->GetComponent<engine::Button>()->interactable());
    EXPECT_EQ(rewardedVideo.ShowRequests(), 0);
}

TEST_F(Tally, EachContinueButtonRecordsItsEventAsItIsClicked) {
    PlayerPastFirstLaunch(30);
    Launch();
    Frames(2);
    const struct {
        const char* button;
        const char* event;
        const char* other;
    } cases[] = {{"ContinueButtonAd", "AdContinue", "CoinContinue"}, {"ContinueButtonCoin", "CoinContinue", "AdContinue"}};
    for (const auto& c : cases) {
        // Both passes share one launch and one event log, so each compares with the count just
        // before its click instead of with zero.
        const int before = analytics.CountEvents(c.event);
        const int otherBefore = analytics.CountEvents(c.other);
        S::UIController_->ActivateEndGameButtons_();
        ASSERT_TRUE(Click(c.button)) << c.button;
        EXPECT_EQ(analytics.CountEvents(c.event), before + 1) << c.button;
        EXPECT_EQ(analytics.CountEvents(c.other), otherBefore) << c.button;
        Seconds(0.3f);
    }
}

// However many coins a player holds, the counter's text fits its box in the game as built: past five
// digits it counts in thousands, millions and billions.
class CoinBox : public GameSceneFixture, public ::testing::WithParamInterface<int> {};

TEST_P(CoinBox, TheBalanceFitsTheCounter) {
    PlayerPastFirstLaunch(GetParam());
    // The built scene supplies the counter's real box and font settings, which the width
    // comparison below depends on.
    LaunchBuiltContent("Game");
    Seconds(1);
    ASSERT_NE(S::CoinCountText_, nullptr);
    engine::TextField& text = *S::CoinCountText_;
    EXPECT_LE(text.preferredSize().x, text.rectTransform().rect().width()) << "\"" << text.text() << "\"";
}

// 99999 is the longest balance still written in full; the others cover the thousands, millions and
// billions forms.
INSTANTIATE_TEST_SUITE_P(Balances, CoinBox, ::testing::Values(99999, 888888, 1234567, 8888888, 88888888, 888888888,
                                                               std::numeric_limits<int>::max()));

// Digits are cut, not rounded: 1299999 reads 1.2M and 999999 reads 999K. One decimal is kept while
// a single digit stands before the point in millions or billions, so 9.9M but 99M. Thousands start
// at 100000 and need none. A negative balance is cut toward zero in the same way.
TEST(CoinText, PastFiveDigitsCountsInThousandsMillionsAndBillionsWithoutOverstating) {
    const struct {
        int coins;
        const char* text;
    } cases[] = {{0, "0"},           {99999, "99999"},   {100000, "100K"},  {999999, "999K"},
                 {1000000, "1.0M"},  {1299999, "1.2M"},  {9999999, "9.9M"}, {99999999, "99M"},
                 {123456789, "123M"}, {1000000000, "1.0B"}, {std::numeric_limits<int>::max(), "2.1B"},
                 {-1234567, "-1.2M"}};
    for (const auto& c : cases) EXPECT_EQ(CoinCountController_::CoinText(c.coins), c.text) << c.coins;
}

}  // namespace
