// Sounds that tell the player something get a picture when sound effects are muted or the visual
// sound cues setting is on: a badge over the archer that readies its bow or shoots, gone after a
// second; with sound on and the setting off, none.
#include <gtest/gtest.h>

#include <cmath>

#include "RealRoundFixture.h"
#include "game/data/ComfortSettings.h"
#include "game/data/DataController_.h"
#include "game/ui/SoundCues.h"

namespace {

class SoundCuesInARound : public RealRound {
protected:
    ~SoundCuesInARound() override {
        DataController_::_isSFXMuted_ = false;
        ComfortSettings::Set(ComfortSettings::Values{});
    }
    void Round() {
        remoteConfig.SetBool("PlayerInvulnerable", true);
        LaunchGame();
        StartRound();
        ArchersOnlyByHand();
    }
    SoundCues& cues() { return *SoundCues::Current(); }
};

TEST_F(SoundCuesInARound, NoCueWhileSoundPlaysAndTheSettingIsOff) {
    Round();
    const int before = Plays("Audio/EnemyActiveSound");
    RiseArcher();
    ASSERT_GT(Plays("Audio/EnemyActiveSound"), before);
    EXPECT_EQ(cues().showing(), 0);
}

TEST_F(SoundCuesInARound, TheSettingOrMutedSoundPutsABadgeOverTheArcherThatReadiesItsBow) {
    struct Case {
        const char* what;
        bool setting;
        bool muted;
    };
    for (const Case& c : {Case{"the setting on", true, false}, Case{"sound effects muted", false, true}}) {
        SCOPED_TRACE(c.what);
        Round();
        ComfortSettings::Values v = ComfortSettings::Get();
        v.visualSoundCues = c.setting;
        ComfortSettings::Set(v);
        DataController_::_isSFXMuted_ = c.muted;
        engine::SceneObject* archer = RiseArcher();
        ASSERT_NE(archer, nullptr);
        EXPECT_GE(cues().showing(), 1);
        EXPECT_NEAR(cues().lastAt().x, archer->transform().position().x, 0.01f);
        EXPECT_GT(cues().lastAt().y, archer->transform().position().y);
        // Its shot gets one too.
        const int shots = Plays("Audio/ArrowShootSound");
        const engine::Vec3 ready = cues().lastAt();
        for (int i = 0; i < 600 && Plays("Audio/ArrowShootSound") == shots; ++i) Frames(1);
        ASSERT_GT(Plays("Audio/ArrowShootSound"), shots);
        EXPECT_GE(cues().showing(), 1);
        EXPECT_NEAR(cues().lastAt().x, ready.x, 0.5f);
        // With sound back and the setting off, what shows fades within its second and no more come.
        v.visualSoundCues = false;
        ComfortSettings::Set(v);
        DataController_::_isSFXMuted_ = false;
        Seconds(SoundCues::kSeconds + 0.1f);
        EXPECT_EQ(cues().showing(), 0);
        Quit();
        DataController_::_isSFXMuted_ = false;
    }
}

}  // namespace
