// The menu buttons' click pattern, and the privacy, feedback and games-service buttons.
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "GameSceneFixture.h"
#include "engine/base/Log.h"
#include "engine/base/Os.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "game/core/GameController_.h"
#include "game/core/StoredComponents_.h"
#include "game/data/DataController_.h"
#include "game/data/PlayerSaveFile.h"
#include "game/player/PlayerControls_.h"
#include "game/services/InGameDialog.h"
#include "game/services/InGameNotice.h"
#include "game/ui/UIController_.h"
#include "platform/LocalAnalytics.h"
#include "platform/Services.h"

namespace {

using S = StoredComponents_;

class MenuButtons : public GameSceneFixture {
protected:
    // The build's own analytics without a server, installed for one test.
    struct BuildsOwnAnalytics {
        // The comma expression changes the web server setting before LocalAnalytics is built on
        // the test's data folder. The lambda then copies the current services and replaces only
        // the analytics, so the other fakes stay in place.
        explicit BuildsOwnAnalytics(MenuButtons& test)
            : analytics((test.settings.Set(platform::BuildSettings::kWebServer, ""), test.data_), ""),
              scope([this] {
                  platform::ServiceSet set = platform::Services::Current();
                  set.analytics = &analytics;
                  return set;
              }()) {}
        // Must stay above scope: members are built in this order and destroyed in reverse, so the
        // analytics outlive the service set that points to them.
        platform::LocalAnalytics analytics;
        platform::ScopedServices scope;
    };

    UIController_& ui() { return *S::UIController_; }
    // For a player who has already answered the consent question. Tests about that question call
    // Launch directly, which leaves a new player on the consent screen.
    void LaunchToMenu() {
        PlayerPastFirstLaunch();
        Launch();
        Frames(2);
    }
};

TEST_F(MenuButtons, PlaySoundsAtOnceAndStartsTheRoundAfterTheDelay) {
    LaunchToMenu();
    ASSERT_TRUE(Click("PlayButton"));
    EXPECT_EQ(Plays(kClick), 1);
    // The buttons are locked by the click itself: no frame has run since.
    EXPECT_FALSE(Interactable(S::PlayButton_));
    EXPECT_FALSE(Interactable(S::ShopButton_));
    // This wait and the next bracket the click delay: nothing may have happened after 0.15 s, and
    // the round must be ready after 0.25 s.
    Seconds(0.15f);
    EXPECT_FALSE(S::PlayerControlsScript_->_isPlayerAlive_);
    Seconds(0.1f);
    EXPECT_TRUE(S::PlayerControlsScript_->_isPlayerAlive_);
    EXPECT_TRUE(S::TapHereImage_->activeInHierarchy());
}

TEST_F(MenuButtons, ASecondMainMenuButtonWithinTheDelayDoesNothing) {
    LaunchToMenu();
    ASSERT_TRUE(Click("SettingsButton"));
    Frames(2);
    // Click reports false because the first click has locked the other main menu buttons;
    // otherwise both screens would open after the delay.
    EXPECT_FALSE(Click("ShopButton"));
    // Outlasts the click delay, so a shop wrongly queued by the second click would be open by now.
    Seconds(0.3f);
    EXPECT_TRUE(ui()._isSettingsActivated_);
    EXPECT_FALSE(ui()._isShopActive);
    EXPECT_EQ(Plays(kClick), 1);
}

TEST_F(MenuButtons, TwoQuickClicksOnACloseButtonRunTwice) {
    LaunchToMenu();
    ui().OpenSettings_();
    ASSERT_TRUE(Click("CloseSettingsButton"));
    // Close buttons do not lock themselves, so a second click before any frame is accepted too.
    ASSERT_TRUE(Click("CloseSettingsButton"));
    Seconds(0.3f);
    EXPECT_EQ(Plays(kClick), 2);
    // Both delayed closes have run, and the second must leave the same state as the first:
    // settings closed, main menu back.
    EXPECT_FALSE(ui()._isSettingsActivated_);
    EXPECT_TRUE(ui().isMainMenuUIActivated_);
}

TEST_F(MenuButtons, RestartAndHomeDecideTheNextSceneLoadAtOnce) {
    LaunchToMenu();
    ui().ActivateEndGameUI_();
    Seconds(1.5f);
    // Makes the buttons interactable; a click on them before that would be refused.
    ui().ActivateEndGameButtons_();
    ASSERT_TRUE(Click("RestartButton"));
    // Checked without a frame in between: the choice is stored at the click, not after the delay.
    // False asks for a new round, true for the main menu.
    EXPECT_FALSE(DataController_::_restartHome);
    // Home is locked along with Restart, so a second click cannot reverse the choice before the
    // scene loads.
    EXPECT_FALSE(Interactable(S::HomeButton_));
    EXPECT_FALSE(Interactable(S::RestartButton_));
}

TEST_F(MenuButtons, TheTutorialButtonLocksThePrivacyButtonUntilTheTutorialCloses) {
    LaunchToMenu();
    ui().OpenSettings_();
    ASSERT_TRUE(Click("TutorialButton"));
    // Locked at the click, so that privacy consent cannot be opened during the delay before the
    // tutorial appears.
    EXPECT_FALSE(Interactable(S::PrivacyButton_));
    Seconds(0.3f);
    EXPECT_TRUE(ui()._isTutActivated_);
    EXPECT_FALSE(ui()._isSettingsActivated_);
    ASSERT_TRUE(Click("CloseTutorialButton"));
    // The lock is lifted by the click on close, while the settings themselves come back only after
    // the delay.
    EXPECT_TRUE(Interactable(S::PrivacyButton_));
    Seconds(0.3f);
    EXPECT_TRUE(ui()._isSettingsActivated_);
}

TEST_F(MenuButtons, AgreeingStoresTheConsentAndMovesOnToTheTutorial) {
    // Launched as a new player, so the consent screen is up and its buttons can be clicked.
    Launch();
    Frames(1);
    ASSERT_TRUE(Click("PrivacyConsentAgreeButton"));
    Seconds(0.3f);
    EXPECT_TRUE(DataController_::_userPrivacyConsent_);
    // Loads the save file afresh, which shows that the answer reached the disk and not just the
    // static field.
    EXPECT_TRUE(PlayerSaveFile(data_ / PlayerSaveFile::kFileName).Load().data._userPrivacyConsent_);
    EXPECT_FALSE(Shown(S::PrivacyConsentCanvas_));
    EXPECT_TRUE(ui()._isTutActivated_);
}

TEST_F(MenuButtons, DecliningOpensThePersonalDataPage) {
    // Scripted before the launch, so the answer is ready when the decline asks for the page.
    analytics.ScriptPersonalDataUrl("https://privacy.example/me");
    Launch();
    Frames(1);
    ASSERT_TRUE(Click("PrivacyConsentDisagreeButton"));
    Seconds(0.3f);
    EXPECT_FALSE(DataController_::_userPrivacyConsent_);
    // One click makes one request, and the address it returns is the one handed to the system.
    EXPECT_EQ(analytics.PersonalDataRequests(), 1);
    EXPECT_EQ(engine::Os::openedAddresses(), std::vector<std::string>({"https://privacy.example/me"}));
    EXPECT_FALSE(ui()._isConnectionWarningActive);
}

TEST_F(MenuButtons, DecliningWithoutANetworkShowsTheConnectionWarning) {
    // The request itself fails here, which stands for a player without a connection; the reason
    // given ends up in the log message.
    analytics.ScriptPersonalDataFailure("offline");
    Launch();
    Frames(1);
    ASSERT_TRUE(Click("PrivacyConsentDisagreeButton"));
    Seconds(0.3f);
    EXPECT_TRUE(ui()._isConnectionWarningActive);
    EXPECT_TRUE(Shown(S::ConnectionWarningCanvas_));
    EXPECT_EQ(run().LogCount(engine::LogLevel::Warning, "Failed to get data privacy page URL: offline"), 1);
    EXPECT_TRUE(engine::Os::openedAddresses().empty());
    EXPECT_TRUE(ui()._isTutActivated_);  // the warning lies over the tutorial
    // The back key takes the tutorial first, then the warning.
    run().Back();
    // Each press closes one screen, so two presses with a frame after each are needed to get back
    // to the menu.
    Frames(1);
    EXPECT_FALSE(ui()._isTutActivated_);
    EXPECT_TRUE(ui()._isConnectionWarningActive);
    run().Back();
    Frames(1);
    EXPECT_FALSE(ui()._isConnectionWarningActive);
}

TEST_F(MenuButtons, DecliningInABuildWithoutAServerShowsNoConnectionWarning) {
    // The build's own analytics: with no server they never leave this machine, so there is no
    // personal-data page, and the network is not to blame for that.
    BuildsOwnAnalytics own(*this);
    // The analytics are replaced before the launch, because the game tells them the stored answer
    // as it starts.
    Launch();
    Frames(1);
    ASSERT_TRUE(Click("PrivacyConsentDisagreeButton"));
    Seconds(0.3f);
    // Two extra frames, so that a warning raised late would be seen by the checks below.
    Frames(2);
    EXPECT_FALSE(DataController_::_userPrivacyConsent_);
    EXPECT_FALSE(ui()._isConnectionWarningActive);
    EXPECT_FALSE(Shown(S::ConnectionWarningCanvas_));
    // The message that a failed request logs must be absent as well: having no page is not treated
    // as an error.
    EXPECT_EQ(run().LogCount(engine::LogLevel::Warning, "Failed to get data privacy page URL"), 0);
    EXPECT_TRUE(engine::Os::openedAddresses().empty());
    EXPECT_TRUE(ui()._isTutActivated_);  // the decline went on to the tutorial as usual
}

TEST_F(MenuButtons, ThePrivacyAnswerDecidesWhetherAnyEventIsRecorded) {
    // As a new player would: NO THANKS at the first start, a new best, then YES from the settings.
    BuildsOwnAnalytics own(*this);
    platform::LocalAnalytics& local = own.analytics;
    Launch();
    Frames(1);
    ASSERT_TRUE(Click("PrivacyConsentDisagreeButton"));
    Seconds(0.3f);
    // A new best is what the game records as an event. Without consent not even an empty file may
    // be created.
    DataController_::SetHighScore_(120);
    EXPECT_FALSE(std::filesystem::exists(local.EventFile()));

    run().Back();  // out of the tutorial
    Frames(1);
    // The second answer is given by way of the settings, the path open to a player who has already
    // declined once.
    ui().OpenSettings_();
    Seconds(0.1f);
    ASSERT_TRUE(Click("PrivacyButton"));
    Seconds(0.3f);
    ASSERT_TRUE(Click("PrivacyConsentAgreeButton"));
    Seconds(0.3f);
    EXPECT_TRUE(local.HasConsent());
    // Higher than the 120 before, so it is a new best again, this time with consent given.
    DataController_::SetHighScore_(240);
    ASSERT_TRUE(std::filesystem::exists(local.EventFile()));
    // Reads the whole file as text, so the checks need to know nothing of its layout beyond the
    // event's name.
    const std::string lines = [&] {
        std::ifstream in(local.EventFile());
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }();
    EXPECT_NE(lines.find("\"NewHighScore\""), std::string::npos);
    // The score reached before consent must not be added afterwards. The two numbers are told
    // apart by plain search, as 240 does not contain 120.
    EXPECT_EQ(lines.find("120"), std::string::npos);
}

TEST_F(MenuButtons, TheGameTellsTheAnalyticsTheStoredAnswerAtEachStart) {
    Launch();
    Frames(1);
    // An optional holding false differs from an empty one: the game has to pass on the refusal,
    // not merely stay silent.
    EXPECT_EQ(analytics.Consent(), std::optional<bool>(false));  // a new player has not agreed
    ASSERT_TRUE(Click("PrivacyConsentAgreeButton"));
    Seconds(0.3f);
    // The new answer reaches the analytics with the click's action, without waiting for the next
    // start.
    EXPECT_EQ(analytics.Consent(), std::optional<bool>(true));
}

TEST_F(MenuButtons, PolicyAndFeedbackOpenTheServersPages) {
    LaunchToMenu();
    ASSERT_TRUE(Click("PrivacyPolicyButton"));
    Seconds(0.3f);
    ASSERT_TRUE(Click("FeedbackButton"));
    // The feedback button locks the main menu for the length of the delay and unlocks it when the
    // page opens.
    EXPECT_FALSE(Interactable(S::PlayButton_));
    Seconds(0.3f);
    EXPECT_TRUE(Interactable(S::PlayButton_));
    // The comparison covers order and number: each click opens its page once.
    EXPECT_EQ(engine::Os::openedAddresses(), std::vector<std::string>({"https://flapstrike.example/privacy-policy/",
                                                                       "https://flapstrike.example/feedback/"}));
}

TEST_F(MenuButtons, WithoutAServerThePagesOpenNothing) {
    // Changed before the launch, so the game never sees a server in this test.
    settings.Set(platform::BuildSettings::kWebServer, "");
    LaunchToMenu();
    ASSERT_TRUE(Click("PrivacyPolicyButton"));
    Seconds(0.3f);
    EXPECT_TRUE(engine::Os::openedAddresses().empty());
}

// The sign-in button answers: a short notice tells whether the player is signed in now.
TEST_F(MenuButtons, TheSignInButtonTellsItsOutcome) {
    LaunchToMenu();
    // Success comes first on purpose: the second round then also shows that a failed sign-in
    // clears the flag the first one set.
    for (const bool works : {true, false}) {
        SCOPED_TRACE(works);
        games.ScriptSignIn(works);
        ASSERT_TRUE(Click("GoogleSignInButton"));
        // The notice appears a little after the click, so the frames have to pass before it is
        // looked up.
        Frames(2);
        ASSERT_NE(InGameNotice::Current(), nullptr);
        EXPECT_EQ(InGameNotice::Current()->text(), works ? "Signed in: your best scores go on the leaderboard"
                                                         : "Not signed in: try again in a moment");
        EXPECT_EQ(DataController_::_signedInGoogle, works);
    }
}

TEST_F(MenuButtons, SignInAndLeaderboardActWithoutDelay) {
    games.ScriptLeaderboard({true, {}, {{1, "Robin", 420, true}, {2, "Sam", 90, false}}, {}});
    LaunchToMenu();
    ASSERT_TRUE(Click("GoogleSignInButton"));
    // No frame or wait between the clicks: this button neither delays nor locks itself, so both
    // count.
    ASSERT_TRUE(Click("GoogleSignInButton"));
    EXPECT_EQ(games.SignIns(), std::vector<bool>({false, false, false}));  // the silent one at start, then two
    ASSERT_TRUE(Click("LeaderboardButton"));
    // Two sign-in clicks and one on the leaderboard; the silent sign-in at the start makes no
    // sound.
    EXPECT_EQ(Plays(kClick), 3);
    EXPECT_EQ(games.LeaderboardShows(), std::vector<std::string>({"best-scores"}));
    // The request is made at the click, but the dialog is looked up only after a frame.
    Frames(1);
    ASSERT_NE(InGameDialog::Current(), nullptr);
    EXPECT_EQ(InGameDialog::Current()->title(), "Leaderboard");
    // Choosing Close removes the dialog at once, as the next check runs without a frame in
    // between.
    EXPECT_TRUE(InGameDialog::Current()->Choose("Close"));
    EXPECT_EQ(InGameDialog::Current(), nullptr);
}

}  // namespace
