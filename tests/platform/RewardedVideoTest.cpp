/*
 * Checks a rewarded video service that plays house videos through a presenter and tells a listener
 * how they went. A show hands the presenter a session, the presenter reports on that session, and
 * the service turns the reports into notices that wait until Poll delivers them. Nothing can be
 * shown before Initialize, but a listener registered after it still gets the start-up notices if
 * it is there by the next Poll. The recorder and the presenter below let tests drive a session by
 * hand and compare whole sequences of notices. The fake feeds the same listener interface with
 * scripted notices.
 */
#include "platform/LocalRewardedVideo.h"

#include <gtest/gtest.h>

#include <optional>

#include "TestSupport.h"
#include "platform/fakes/FakeRewardedVideo.h"

namespace {

using platform::AdType;
using platform::HouseVideoSession;
using platform::LocalRewardedVideo;
using Notice = platform::RewardedVideoNotice;
using platform_test::LogCapture;

const std::string kKey = "5f0c3a9e2b7d4186a0e9c3f1b2d7e4a6c8f0b1d3e5a7c9f2";

// Turns each callback back into a Notice, so that order and arguments can be checked with one
// comparison.
class RecordingListener : public platform::RewardedVideoListener {
public:
    std::vector<Notice> notices;
    void OnRewardedVideoLoaded(bool precache) override { notices.push_back(Notice::Loaded(precache)); }
    void OnRewardedVideoFailedToLoad() override { notices.push_back(Notice::FailedToLoad()); }
    void OnRewardedVideoShown() override { notices.push_back(Notice::Shown()); }
    void OnRewardedVideoShowFailed() override { notices.push_back(Notice::ShowFailed()); }
    void OnRewardedVideoClosed(bool finished) override { notices.push_back(Notice::Closed(finished)); }
    void OnRewardedVideoFinished(double amount, const std::string& name) override {
        notices.push_back(Notice::Finished(amount, name));
    }
    void OnRewardedVideoClicked() override { notices.push_back(Notice::Clicked()); }
    void OnRewardedVideoExpired() override { notices.push_back(Notice::Expired()); }
};

// Keeps the session instead of playing it, so a test can report on it step by step. Resetting the
// member gives the session up, as a presenter does that loses it midway.
class KeepingPresenter : public platform::HouseVideoPresenter {
public:
    bool ready = true;
    std::optional<HouseVideoSession> session;
    bool CanPresentHouseVideo() const override { return ready; }
    void PresentHouseVideo(HouseVideoSession s) override { session = s; }
};

// A ready service with the recorder listening and the start-up notices already delivered.
struct Rig {
    // Presenter and listener come before the service because it is given pointers to both: members
    // are destroyed in reverse order, so the service goes first.
    KeepingPresenter presenter;
    RecordingListener listener;
    LocalRewardedVideo ads{15.0f};
    Rig() {
        ads.SetPresenter(&presenter);
        ads.Initialize(kKey, AdType::RewardedVideo | AdType::Interstitial, true);
        ads.SetRewardedVideoListener(&listener);
        ads.Poll();
        // Drops the Loaded notice that Initialize caused, so that tests see just what their own
        // steps bring about.
        listener.notices.clear();
    }
};

// What a presenter can do with a session. Drop gives it up without reporting an end.
enum class Step { Shown, Watched, Clicked, Closed, Failed, Drop };

TEST(LocalRewardedVideoTest, EachWayAVideoCanGoEndsInTheRightNotices) {
    const Notice finished = Notice::Finished(LocalRewardedVideo::kRewardAmount, LocalRewardedVideo::kRewardName);
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<Notice> expected;
        int warnings;
    };
    // The reward is earned at Watched, so losing the session after that still ends in
    // Closed(true). A video that was not shown ends in ShowFailed, even when the report was
    // Closed. Watched before Shown is ignored with one warning, so the later close counts as
    // unfinished. Two reports after the end give two warnings and no notices.
    const Case cases[] = {
        {"watched", {Step::Shown, Step::Watched, Step::Closed}, {Notice::Shown(), finished, Notice::Closed(true)}, 0},
        {"closed early", {Step::Shown, Step::Closed}, {Notice::Shown(), Notice::Closed(false)}, 0},
        {"clicked", {Step::Shown, Step::Clicked, Step::Closed}, {Notice::Shown(), Notice::Clicked(), Notice::Closed(false)}, 0},
        {"failed", {Step::Failed}, {Notice::ShowFailed()}, 0},
        {"broke off", {Step::Shown, Step::Failed}, {Notice::Shown(), Notice::ShowFailed()}, 0},
        {"closed unseen", {Step::Closed}, {Notice::ShowFailed()}, 0},
        {"dropped unseen", {Step::Drop}, {Notice::ShowFailed()}, 0},
        {"dropped watched", {Step::Shown, Step::Watched, Step::Drop}, {Notice::Shown(), finished, Notice::Closed(true)}, 0},
        {"watched too early", {Step::Watched, Step::Shown, Step::Closed}, {Notice::Shown(), Notice::Closed(false)}, 1},
        {"after the end", {Step::Shown, Step::Closed, Step::Watched, Step::Closed},
         {Notice::Shown(), Notice::Closed(false)}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Rig rig;
        ASSERT_TRUE(rig.ads.ShowRewardedVideo());
        ASSERT_TRUE(rig.presenter.session.has_value());
        EXPECT_EQ(rig.presenter.session->Seconds(), 15.0f);
        for (Step step : c.steps) {
            // Null once the session has been dropped. The steps below do not check for that, so
            // Drop has to be the last step of a row.
            HouseVideoSession* s = rig.presenter.session ? &*rig.presenter.session : nullptr;
            switch (step) {
                case Step::Shown: s->Shown(); break;
                case Step::Watched: s->Watched(); break;
                case Step::Clicked: s->Clicked(); break;
                case Step::Closed: s->Closed(); break;
                case Step::Failed: s->FailedToShow(); break;
                case Step::Drop: rig.presenter.session.reset(); break;
            }
        }
        EXPECT_TRUE(rig.listener.notices.empty());  // nothing reaches the game outside Poll
        rig.ads.Poll();
        std::vector<Notice> expected = c.expected;
        // Failed shows are followed by it too, so it is added here and not repeated in each row.
        expected.push_back(Notice::Loaded(false));  // the next house video is ready
        EXPECT_EQ(rig.listener.notices, expected);
        EXPECT_TRUE(rig.ads.CanShowRewardedVideo());
        EXPECT_EQ(log.Warnings(), c.warnings);
    }
}

TEST(LocalRewardedVideoTest, OneVideoAtATime) {
    Rig rig;
    ASSERT_TRUE(rig.ads.ShowRewardedVideo());
    // The video on screen has used up the loaded one, and the next is ready once the session ends.
    EXPECT_FALSE(rig.ads.IsRewardedVideoLoaded());
    EXPECT_FALSE(rig.ads.CanShowRewardedVideo());
    EXPECT_FALSE(rig.ads.ShowRewardedVideo());
    rig.presenter.session->Shown();
    rig.presenter.session->Closed();
    // No Poll lies between Closed and this show: availability returns as soon as the session ends,
    // even while its notices are still waiting.
    EXPECT_TRUE(rig.ads.ShowRewardedVideo());
}

TEST(LocalRewardedVideoTest, AvailabilityFollowsSetUpAndPresenter) {
    // The fields loaded and canShow differ on purpose. Loaded follows from the key and the ad
    // types, while showing also needs a presenter that is ready. The rows "no presenter" and
    // "presenter busy" are therefore loaded but cannot show.
    struct Case {
        const char* name;
        std::string key;
        bool rewardedType;
        bool presenter;
        bool presenterReady;
        bool loaded;
        bool canShow;
        std::vector<Notice> notices;
    };
    const Case cases[] = {
        {"ready", kKey, true, true, true, true, true, {Notice::Loaded(false)}},
        {"no presenter", kKey, true, false, true, true, false, {Notice::Loaded(false)}},
        {"presenter busy", kKey, true, true, false, true, false, {Notice::Loaded(false)}},
        {"no rewarded type", kKey, false, true, true, false, false, {}},
        {"bad key", "ABC", true, true, true, false, false, {Notice::FailedToLoad()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        KeepingPresenter presenter;
        presenter.ready = c.presenterReady;
        RecordingListener listener;
        LocalRewardedVideo ads(15.0f);
        EXPECT_FALSE(ads.ShowRewardedVideo());  // nothing before set-up
        if (c.presenter) ads.SetPresenter(&presenter);
        // Both choices include Banner, so the set of types is not empty when the rewarded type is
        // left out.
        ads.Initialize(c.key, c.rewardedType ? AdType::RewardedVideo | AdType::Banner : AdType::Banner, false);
        ads.SetRewardedVideoListener(&listener);  // registered after set-up, still gets the notices
        ads.Poll();
        EXPECT_EQ(ads.IsRewardedVideoLoaded(), c.loaded);
        EXPECT_EQ(ads.CanShowRewardedVideo(), c.canShow);
        EXPECT_EQ(ads.ShowRewardedVideo(), c.canShow);
        // A refused show must not hand a session to the presenter.
        EXPECT_EQ(presenter.session.has_value(), c.canShow);
        // There has been no Poll since the show, so these are the set-up notices alone.
        EXPECT_EQ(listener.notices, c.notices);
        EXPECT_EQ(log.Errors(), c.key == kKey ? 0 : 1);
    }
}

TEST(LocalRewardedVideoTest, ListenersComeAndGoSafely) {
    Rig rig;
    RecordingListener newScene;
    // A service has one listener at a time, so this call replaces the one the Rig registered.
    rig.ads.SetRewardedVideoListener(&newScene);
    // Removing a listener that is no longer the current one must change nothing. If it cleared the
    // slot regardless, newScene would miss the Shown notice below.
    rig.ads.RemoveRewardedVideoListener(&rig.listener);  // the old scene's listener leaving late
    rig.ads.ShowRewardedVideo();
    rig.presenter.session->Shown();
    rig.ads.Poll();
    EXPECT_TRUE(rig.listener.notices.empty());
    EXPECT_EQ(newScene.notices, std::vector<Notice>{Notice::Shown()});
    rig.ads.RemoveRewardedVideoListener(&newScene);
    rig.presenter.session->Closed();
    rig.ads.Poll();  // dropped: nobody listens
    EXPECT_EQ(newScene.notices.size(), 1u);
}

TEST(LocalRewardedVideoTest, TestModeAndConsentReachTheVideo) {
    KeepingPresenter presenter;
    LocalRewardedVideo ads(6.0f);
    ads.SetPresenter(&presenter);
    // Set before Initialize and the show, and carried into the session, where the presenter can
    // read it.
    ads.SetTesting(true);
    ads.Initialize(kKey, AdType::RewardedVideo, false);
    EXPECT_FALSE(ads.HasConsent());
    // Works without a Poll: Initialize alone makes the video available, and polling is needed just
    // for delivering notices.
    ASSERT_TRUE(ads.ShowRewardedVideo());
    EXPECT_TRUE(presenter.session->TestMode());
    EXPECT_EQ(presenter.session->Seconds(), 6.0f);
}

TEST(LocalRewardedVideoTest, ASessionOutlivingTheServiceIsHarmless) {
    std::optional<HouseVideoSession> session;
    {
        Rig rig;
        rig.ads.ShowRewardedVideo();
        // The copy is taken before the presenter's own is reset, so this one outlives the service
        // when the block ends.
        session = rig.presenter.session;
        rig.presenter.session.reset();
    }
    // The service is gone, so there is nobody to notify, but the session still keeps its own state
    // and ends as over.
    session->Shown();
    session->Closed();
    EXPECT_TRUE(session->IsOver());
}

TEST(FakeRewardedVideoTest, ScriptsAvailabilityAndEveryNotice) {
    platform::FakeRewardedVideo fake;
    RecordingListener listener;
    fake.SetTesting(true);
    fake.Initialize(kKey, AdType::RewardedVideo, false);
    fake.SetRewardedVideoListener(&listener);
    using Init = platform::FakeRewardedVideo::InitializeCall;
    // The last field is the test mode at the time of the call, which is why SetTesting comes
    // before Initialize.
    EXPECT_EQ(fake.InitializeCalls(), (std::vector<Init>{{kKey, AdType::RewardedVideo, false, true}}));

    EXPECT_FALSE(fake.ShowRewardedVideo());
    fake.SetLoaded(true);
    EXPECT_FALSE(fake.ShowRewardedVideo());  // loaded is not enough
    fake.SetCanShow(true);
    // The show queues these three notices, and Notify adds Expired behind them. One Poll then
    // delivers all four in that order.
    fake.ScriptShowOutcome({Notice::Shown(), Notice::Clicked(), Notice::Closed(false)});
    EXPECT_TRUE(fake.ShowRewardedVideo());
    fake.Notify(Notice::Expired());
    EXPECT_TRUE(listener.notices.empty());
    fake.Poll();
    EXPECT_EQ(listener.notices,
              (std::vector<Notice>{Notice::Shown(), Notice::Clicked(), Notice::Closed(false), Notice::Expired()}));
    // Three requests were made: one before loading, one without permission to show, and one that
    // was taken.
    EXPECT_EQ(fake.ShowRequests(), 3);
    EXPECT_EQ(fake.ShowsTaken(), 1);
}

}  // namespace
