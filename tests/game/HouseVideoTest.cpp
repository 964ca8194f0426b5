// Rewarded videos of this build: the local service drawn by the game's overlay, end to end through
// the continue by video.
#include "GameSceneFixture.h"
#include "engine/base/Os.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "game/core/GameController_.h"
#include "game/core/StoredComponents_.h"
#include "game/data/DataController_.h"
#include "game/player/PlayerControls_.h"
#include "game/services/AdManager_.h"
#include "game/services/HouseVideoOverlay.h"
#include "game/services/InGameDialog.h"
#include "game/ui/UIController_.h"
#include "platform/LocalRewardedVideo.h"

namespace {

using S = StoredComponents_;

class HouseVideo : public GameSceneFixture {
protected:
    HouseVideo() {
        settings.Set(platform::BuildSettings::kAdAppKey, "5f0c3a9e2b7d4186a0e9c3f1b2d7e4a6c8f0b1d3e5a7c9f2");
        local.SetPresenter(&overlay);
        platform::ServiceSet s = platform::Services::Current();
        s.rewardedVideo = &local;
        withLocal = std::make_unique<platform::ScopedServices>(s);
    }
    ~HouseVideo() override { local.SetPresenter(nullptr); }
    void EndARound() {
        PlayerPastFirstLaunch();
        Launch();
        Frames(2);
        S::GameController_->StartGame_();
        Tap(kWidth * 0.75f, kHeight * 0.6f);
        S::GameController_->GameOver_();
        Seconds(6);
    }
    platform::LocalRewardedVideo local{3.0f};
    HouseVideoOverlay overlay;
    std::unique_ptr<platform::ScopedServices> withLocal;
};

TEST_F(HouseVideo, AWatchedVideoContinuesTheRound) {
    EndARound();
    ASSERT_TRUE(local.CanShowRewardedVideo());
    S::GameController_->ContinueGameAd_();
    Frames(2);
    ASSERT_NE(InGameDialog::Current(), nullptr);
    EXPECT_TRUE(S::AdManagerScript_->_rewardedShown);
    // Past the 3 s length the reward counts as finished, yet the continue waits for the close.
    Seconds(3.2f);
    EXPECT_TRUE(S::AdManagerScript_->_isRewardVideoFinished_);
    EXPECT_FALSE(S::GameController_->_hasPlayedContinueAd_);  // still up
    EXPECT_TRUE(InGameDialog::Current()->Choose("Close"));
    Seconds(2.5f);
    EXPECT_TRUE(S::GameController_->_hasPlayedContinueAd_);
    EXPECT_TRUE(S::PlayerControlsScript_->_isPlayerAlive_);
    EXPECT_FALSE(S::UIController_->isGameOverUIActivated_);
}

TEST_F(HouseVideo, AVideoClosedEarlyStillContinuesButEarnsNoReward) {
    EndARound();
    S::GameController_->ContinueGameAd_();
    Frames(2);
    ASSERT_NE(InGameDialog::Current(), nullptr);
    // Short of the 3 s length, so the close cuts the video off.
    Seconds(2.1f);
    InGameDialog::Current()->Choose("Close");
    Frames(2);
    EXPECT_FALSE(S::AdManagerScript_->_isRewardVideoFinished_);
    Seconds(2);
    EXPECT_TRUE(S::GameController_->_hasPlayedContinueAd_);
}

// Learn more says where it leads and counts as a finished video; Escape then closes the video as its
// close button would, and only the video: the round-end screen under it stays.
TEST_F(HouseVideo, LearnMoreOpensTheGamesPageAndEscapeClosesOnlyTheVideo) {
    EndARound();
    S::GameController_->ContinueGameAd_();
    Frames(2);
    ASSERT_NE(InGameDialog::Current(), nullptr);
    EXPECT_TRUE(InGameDialog::Current()->Choose("Learn more"));
    Frames(2);
    ASSERT_NE(InGameDialog::Current(), nullptr);
    EXPECT_EQ(InGameDialog::Current()->line(0), "The game's page opens in your browser.");
    EXPECT_EQ(engine::Os::openedAddresses().size(), 1u);
    EXPECT_TRUE(S::AdManagerScript_->_isRewardVideoFinished_);
    run().KeyDown(engine::Key::Escape);
    Frames(1);
    run().KeyUp(engine::Key::Escape);
    Frames(1);
    EXPECT_EQ(InGameDialog::Current(), nullptr);
    EXPECT_TRUE(S::AdManagerScript_->_isRewardVideoClosed_);
    EXPECT_TRUE(S::UIController_->isGameOverUIActivated_) << "the back key did not also restart the game";
    Seconds(3.5f);  // the 2 s wait for the video to start and the 1 s fade of the continue
    EXPECT_TRUE(S::GameController_->_hasPlayedContinueAd_);
}

// The build setting puts the videos in test mode even when the tuning does not, and the overlay
// says it is a test.
TEST_F(HouseVideo, TheAdsTestModeSettingShowsTestVideos) {
    ASSERT_TRUE(settings.Set(platform::BuildSettings::kAdsTestMode, "true"));
    EndARound();
    EXPECT_TRUE(local.IsTesting());
    S::GameController_->ContinueGameAd_();
    Frames(2);
    ASSERT_NE(InGameDialog::Current(), nullptr);
    EXPECT_EQ(InGameDialog::Current()->title(), "Test video");
}

TEST_F(HouseVideo, WithoutTheSettingOrTheTuningVideosAreReal) {
    EndARound();
    EXPECT_FALSE(local.IsTesting());
}

}  // namespace
