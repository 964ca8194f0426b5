// Music, sound toggles, pulses, fades and the in-game review dialog.
#include <string>

#include "GameSceneFixture.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Toggle.h"
#include "game/core/GameController_.h"
#include "game/core/StoredComponents_.h"
#include "game/data/DataController_.h"
#include "game/data/PlayerSaveFile.h"
#include "game/services/InGameDialog.h"
#include "game/services/ReviewPromptDialog.h"
#include "game/ui/MusicPlayer.h"
#include "game/ui/PulseFunctions_.h"
#include "game/ui/SceneTransitions_.h"
#include "platform/LocalReviewService.h"

namespace {

using S = StoredComponents_;

// Each test writes its own save file and only then launches, so the mute flags reach the game the
// way they would at a real start. Music() has nothing to return until LaunchToMenu has run.
class Sound : public GameSceneFixture {
protected:
    void LaunchToMenu(bool sfxMuted = false, bool musicMuted = false) {
        PlayerData d;
        d._hasSeenConsentForm_ = true;
        d._hasTutPlayed_ = true;
        d._isSFXMuted_ = sfxMuted;
        d._isMusicMuted_ = musicMuted;
        d._purchasedSkinList_ = StartingPurchasedSkinList();
        d._lastDailyRewardClaim = DataController_::InitialDailyRewardClaim();
        d._dailyRewardClaims = 5;
        // The save has to be on disk before Launch. ASSERT_TRUE needs a function that returns
        // void, so this helper reports no result to its caller.
        ASSERT_TRUE(PlayerSaveFile(data_ / PlayerSaveFile::kFileName).Save(d).ok);
        Launch();
        Frames(2);
    }
    // Read afresh from the static on every call, so a test keeps no pointer of its own across a
    // scene reload.
    engine::AudioSource* Music() { return MusicPlayer::musicPlayerAudioSource; }
};

TEST_F(Sound, TheMusicDipsToAFifthDuringARoundAndRisesOnRestart) {
    LaunchToMenu();
    ASSERT_NE(Music(), nullptr);
    EXPECT_FLOAT_EQ(Music()->volume(), 0.5f);
    S::GameController_->StartGame_();
    Seconds(1.5f);
    EXPECT_NEAR(Music()->volume(), 0.35f, 0.011f);
    Seconds(2);
    EXPECT_NEAR(Music()->volume(), 0.2f, 0.011f);
    // The check above would also accept 0.21. This one makes the dip go all the way to 0.2.
    EXPECT_LE(Music()->volume(), 0.2f + 1e-4f);
    // The raise runs on the round controller and ends with its scene, 1 s after the restart.
    S::GameController_->RestartGame_();
    Seconds(1.2f);
    const float afterReload = Music()->volume();
    // The window centres on 0.3, which is 0.1 above the dip and still well short of the menu's
    // 0.5.
    EXPECT_GT(afterReload, 0.25f);
    EXPECT_LT(afterReload, 0.35f);
    Seconds(1);
    // A raise that was merely slow would have moved on during this second; an equal volume shows
    // that it has stopped.
    EXPECT_FLOAT_EQ(Music()->volume(), afterReload);
}

TEST_F(Sound, TheMusicOfAReloadedSceneIsDroppedAndTheFirstPlaysOn) {
    LaunchToMenu();
    MusicPlayer* first = MusicPlayer::musicPlayer;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->object().isSurvivor());
    S::GameController_->RestartGame_();
    Seconds(1.2f);
    Frames(2);
    EXPECT_EQ(MusicPlayer::musicPlayer, first);
    // The static could still point to the first player while a second one lived on in the scene,
    // so the world is counted as well.
    EXPECT_EQ(run().world().FindComponents<MusicPlayer>().size(), 1u);
}

TEST_F(Sound, UnmutedTogglesRunNothingAtStartAndTheFirstMusicChangeIsSilent) {
    LaunchToMenu();
    EXPECT_EQ(Plays(kClick), 0);
    // On means muted for both toggles.
    S::MusicToggle_->SetIsOn(true);
    EXPECT_EQ(Plays(kClick), 0);
    EXPECT_TRUE(Music()->mute());
    EXPECT_TRUE(DataController_::_isMusicMuted_);
    S::MusicToggle_->SetIsOn(false);
    EXPECT_EQ(Plays(kClick), 1);
    EXPECT_FALSE(Music()->mute());
}

TEST_F(Sound, MutedMusicIsMutedAgainAtStartWithoutAClick) {
    LaunchToMenu(false, true);
    EXPECT_TRUE(S::MusicToggle_->isOn());
    EXPECT_TRUE(Music()->mute());
    EXPECT_EQ(Plays(kClick), 0);
}

TEST_F(Sound, MutingEffectsSilencesEverythingAndSwapsTheToggleLook) {
    LaunchToMenu();
    S::SfxToggle_->SetIsOn(true);
    // Unlike the music toggle, this one clicks on its very first change. The play is counted even
    // though the listener's volume is now 0.
    EXPECT_EQ(Plays(kClick), 1);
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 0);
    // Read back from disk while the game still runs, so the change must have been saved at once
    // and not on quitting.
    EXPECT_TRUE(PlayerSaveFile(data_ / PlayerSaveFile::kFileName).Load().data._isSFXMuted_);
    const engine::Image* look = S::SfxToggle_->object().GetComponentInChildren<engine::Image>(true);
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->sprite(), S::ToggleOnSprtie_);
    EXPECT_FALSE(S::MusicToggle_->isOn());
    S::SfxToggle_->SetIsOn(false);
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 1);
    // The same Image is checked in both states: the toggle swaps its sprite and does not switch
    // between two images.
    EXPECT_EQ(look->sprite(), S::ToggleOffSprtie_);
}

class Effects : public GameSceneFixture {
protected:
    void SetUp() override {
        PlayerPastFirstLaunch();
        Launch();
        Frames(2);
        target = run().world().CreateObject("PulseTarget");
    }
    engine::SceneObject* target = nullptr;
};

TEST_F(Effects, AScalePulseSwingsBetweenItsStartAndItsMaximum) {
    target->transform().SetLocalScale({0.5f, 0.5f, 3});
    S::PulseFunctions_->PulseScale_(&target->transform(), 0.8f, 1.0f);
    // The start call already took the first, shrinking step.
    float low = target->transform().localScale().x, high = 0;
    // 120 frames are 2 s. A swing of 0.3 at 1 unit a second takes about 0.3 s each way, so both
    // ends are reached several times.
    for (int i = 0; i < 120; ++i) {
        Frames(1);
        low = std::min(low, target->transform().localScale().x);
        high = std::max(high, target->transform().localScale().x);
    }
    // One frame's step is 1/60, so the lowest scale is about 0.483: the pulse turns only after
    // stepping past its start.
    EXPECT_NEAR(low, 0.5f - 1.0f / 60, 1e-3f);
    EXPECT_NEAR(high, 0.8f, 1.0f / 60 + 1e-3f);
    EXPECT_FLOAT_EQ(target->transform().localScale().z, 3);
}

TEST_F(Effects, AScalePulseAlreadyAtItsMaximumFlickersOneStepBelowItsStart) {
    target->transform().SetLocalScale({1, 1, 1});
    // A speed of 0.6 gives steps of 0.01. From 1 the scale shrinks to 0.99, which is below the
    // start and turns it upwards; back at 1 it is over the maximum of 0.8 and turns down again.
    S::PulseFunctions_->PulseScale_(&target->transform(), 0.8f, 0.6f);
    for (int i = 0; i < 6; ++i) {
        Frames(1);
        const float x = target->transform().localScale().x;
        EXPECT_TRUE(std::abs(x - 1) < 1e-4f || std::abs(x - 0.99f) < 1e-4f) << x;
    }
}

TEST_F(Effects, AnAlphaPulseGoesDownToFourTenthsThenUpToOne) {
    engine::SpriteRenderer* sprite = target->AddComponent<engine::SpriteRenderer>();
    sprite->SetColor({1, 0.5f, 0.25f, 0.5f});
    S::PulseFunctions_->PulseColour_(sprite);
    float low = sprite->color().a, high = 0;
    int framesToTop = 0;
    // Stops at the first frame that reaches full alpha, so framesToTop is the length of the way
    // down and up. The limit of 60 ends the loop if the top is never reached.
    for (int i = 0; i < 60 && high < 1; ++i, ++framesToTop) {
        Frames(1);
        low = std::min(low, sprite->color().a);
        high = std::max(high, sprite->color().a);
    }
    EXPECT_NEAR(low, 0.4f, 1.0f / 60);
    EXPECT_GE(high, 1.0f);
    // Down 0.1 and up 0.6 at one alpha unit per second.
    EXPECT_NEAR(framesToTop, 42, 2);
    EXPECT_FLOAT_EQ(sprite->color().g, 0.5f);
    run().world().Destroy(target);
    Frames(3);  // the pulse ends quietly with its sprite
}

TEST_F(Effects, AFadeOutRaisesThePanelAndTheFadeInPutsItAway) {
    S::GameController_->FadeOut_();
    EXPECT_TRUE(S::FadePanel_->activeSelf());
    engine::Canvas* canvas = engine::Canvas::FindNearest(*S::FadePanel_);
    // No frame has run since the call, so FadeOut_ itself must raise the order; the fade-in lowers
    // it again by its end.
    EXPECT_EQ(canvas->sortingOrder(), 4);
    S::GameController_->FadeIn_();
    Seconds(1.1f);
    EXPECT_FALSE(S::FadePanel_->activeSelf());
    EXPECT_EQ(canvas->sortingOrder(), -1);
}

// The local review service with the game's dialog as its presenter.
class ReviewDialog : public GameSceneFixture {
protected:
    platform::LocalReviewService local;
    ReviewPromptDialog presenter;

    // The installed services with the local review service, drawn by the in-game dialog.
    platform::ServiceSet WithLocalReview() {
        local.SetPresenter(&presenter);
        // A copy of the current set with only the review entry replaced; the other services stay
        // as installed. It holds a plain pointer to the fixture's member, which outlives the test
        // body.
        platform::ServiceSet s = platform::Services::Current();
        s.review = &local;
        return s;
    }
    // A player good enough to be asked for a review.
    bool SaveWithReviewDue() {
        PlayerData d;
        d._hasSeenConsentForm_ = true;
        d._hasTutPlayed_ = true;
        d._highScore_ = 700;
        d._deathCounter_ = 2;
        d._purchasedSkinList_ = StartingPurchasedSkinList();
        d._lastDailyRewardClaim = DataController_::InitialDailyRewardClaim();
        return PlayerSaveFile(data_ / PlayerSaveFile::kFileName).Save(d).ok;
    }
};

TEST_F(ReviewDialog, EitherChoiceCompletesThePromptAndItIsNotAskedAgain) {
    // Installed before Launch, because the prompt already comes up in the first frames, and named
    // so that it lasts for the whole test.
    const platform::ScopedServices withLocal(WithLocalReview());
    ASSERT_TRUE(SaveWithReviewDue());
    Launch();
    Frames(3);
    ASSERT_NE(InGameDialog::Current(), nullptr);
    // Showing the dialog does not count as having asked; the flag changes only once a choice is
    // made.
    EXPECT_FALSE(DataController_::_hasRequestedReview_);
    EXPECT_TRUE(InGameDialog::Current()->Choose("Not now"));
    Frames(2);
    EXPECT_TRUE(DataController_::_hasRequestedReview_);
    S::GameController_->RestartGame_();
    Seconds(1.2f);
    Frames(3);
    // The same three frames were enough for the dialog to appear after the launch, so its absence
    // here means that it was not asked for.
    EXPECT_EQ(InGameDialog::Current(), nullptr);
    // The presenter is declared after the service and so destroyed before it; clearing the pointer
    // keeps the service from outliving what it points to.
    local.SetPresenter(nullptr);
}

TEST_F(ReviewDialog, ADialogLostWithItsSceneIsAbandonedAndAskedAgain) {
    const platform::ScopedServices withLocal(WithLocalReview());
    ASSERT_TRUE(SaveWithReviewDue());
    Launch();
    Frames(3);
    ASSERT_NE(InGameDialog::Current(), nullptr);
    // The dialog is left unanswered, so the reload takes it away without a choice.
    S::GameController_->RestartGame_();
    Seconds(1.2f);
    Frames(3);
    EXPECT_FALSE(DataController_::_hasRequestedReview_);
    ASSERT_NE(InGameDialog::Current(), nullptr);  // the new scene load asks again
    local.SetPresenter(nullptr);
}

}  // namespace
