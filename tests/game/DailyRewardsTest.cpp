// The daily rewards against a loopback server date: the reply parser, the 24-hour rule, the panels,
// the five claims, and every way the date can fail to arrive.
#include <atomic>
#include <chrono>
#include <limits>
#include <string>

#include "../platform/TestSupport.h"
#include "GameSceneFixture.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "game/core/StoredComponents_.h"
#include "game/data/DailyRewardManager.h"
#include "game/data/DataController_.h"
#include "game/data/PlayerSaveFile.h"
#include "game/data/TimeManager.h"
#include "game/shop/BirdReveal.h"
#include "platform/HttpClient.h"

namespace {

using S = StoredComponents_;
using nlohmann::json;

// A civil date that does not exist fails the running test through EXPECT, yet a default value is
// still returned. ASSERT could not be used here, since it needs a function returning void.
nrbf::DateTime At(int year, int month, int day, int hour, int minute, int second) {
    nrbf::DateTime d;
    EXPECT_TRUE(nrbf::DateTime::FromCivil(year, month, day, hour, minute, second, d));
    return d;
}

// ---------------------------------------------------------------------------------------------
// The reply parser

struct ReplyCase {
    const char* body;
    bool accepted;
    // Read for accepted rows alone; the loop moves on before using them when a row is refused, so
    // refused rows hold zeros.
    int year, month, day, hour, minute, second;
};

TEST(ServerDateReply, AcceptsTheReplyFormAndRefusesEverythingElse) {
    // The rows mark the edges of the form. Blanks around a number pass but blanks inside one ("1
    // 7") do not. Extra text after the seconds is ignored, while a fourth date part is refused. 29
    // February passes for 2028, a leap year, and fails for 2026.
    const ReplyCase cases[] = {
        {"12-17-2026/16:05:09", true, 2026, 12, 17, 16, 5, 9},
        {"1-2-2026/3:4:5", true, 2026, 1, 2, 3, 4, 5},
        {"012-017-02026/016:005:009", true, 2026, 12, 17, 16, 5, 9},
        {" 12 - 17 - 2026 / 16 : 05 : 09 \r\n", true, 2026, 12, 17, 16, 5, 9},
        {"12-17-2026/16:05:09/server 3", true, 2026, 12, 17, 16, 5, 9},
        {"12-17-2026/16:05:09:123", true, 2026, 12, 17, 16, 5, 9},
        {"02-29-2028/00:00:00", true, 2028, 2, 29, 0, 0, 0},
        {"12-31-2026/23:59:59", true, 2026, 12, 31, 23, 59, 59},
        {"", false, 0, 0, 0, 0, 0, 0},
        {"<html><body>502 Bad Gateway</body></html>", false, 0, 0, 0, 0, 0, 0},
        {"12-17-2026", false, 0, 0, 0, 0, 0, 0},
        {"12-17-2026/16:05", false, 0, 0, 0, 0, 0, 0},
        {"12-17/16:05:09", false, 0, 0, 0, 0, 0, 0},
        {"12-17-2026-1/16:05:09", false, 0, 0, 0, 0, 0, 0},
        {"12-17-2026/16:0x:09", false, 0, 0, 0, 0, 0, 0},
        {"+12-17-2026/16:05:09", false, 0, 0, 0, 0, 0, 0},
        {"12--2026/16:05:09", false, 0, 0, 0, 0, 0, 0},
        {"12-1 7-2026/16:05:09", false, 0, 0, 0, 0, 0, 0},
        {"13-01-2026/10:00:00", false, 0, 0, 0, 0, 0, 0},
        {"00-01-2026/10:00:00", false, 0, 0, 0, 0, 0, 0},
        {"02-30-2026/10:00:00", false, 0, 0, 0, 0, 0, 0},
        {"02-29-2026/10:00:00", false, 0, 0, 0, 0, 0, 0},
        {"12-17-2026/24:00:00", false, 0, 0, 0, 0, 0, 0},
        {"12-17-2026/16:60:00", false, 0, 0, 0, 0, 0, 0},
        {"12-17-2026/16:05:60", false, 0, 0, 0, 0, 0, 0},
        {"12-17-0/16:05:09", false, 0, 0, 0, 0, 0, 0},
        {"12-17-99999999999999/16:05:09", false, 0, 0, 0, 0, 0, 0},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.body);
        ServerDateReply reply;
        std::string why;
        // ASSERT ends the whole test at the first wrong verdict, so the field comparison below
        // never runs on a reply that was not parsed. The parser's own reason is printed with the
        // failure.
        ASSERT_EQ(ParseServerDateReply(c.body, reply, why), c.accepted) << why;
        if (!c.accepted) {
            // A refusal must come with a reason.
            EXPECT_FALSE(why.empty());
            continue;
        }
        EXPECT_EQ(reply.dateTime, At(c.year, c.month, c.day, c.hour, c.minute, c.second));
    }
}

// ---------------------------------------------------------------------------------------------
// The game scene against a loopback date server

json Panel(int day) {
    // Builds one calendar panel as scene JSON. The panel and child names must match the ones
    // ImageOn and Colour look up later.
    json children = json::array();
    for (const char* child : {"NormalImage", "HighLightedImage", "DayTitle", "RewardImage", "RewardText", "CollectedImage"}) {
        json image = {{"kind", "Image"}};
        // These two start switched off, so a highlight or a collected mark seen in a test was put
        // there by the game. The string_view makes this a comparison of text and not of pointers.
        if (std::string_view(child) == "HighLightedImage" || std::string_view(child) == "CollectedImage") image["enabled"] = false;
        children.push_back({{"name", child}, {"components", {{{"kind", "RectTransform"}}, image}}});
    }
    // Panels sit 250 apart and centred: day 1 at -500, day 3 at 0, day 5 at -500 + 250 * 4 = 500.
    return {{"name", "Day" + std::to_string(day) + "RewardImage"},
            {"components", {{{"kind", "RectTransform"}, {"anchoredPosition", {-500 + 250 * (day - 1), 0}}}}},
            {"children", children}};
}

class DailyRewards : public GameSceneFixture {
protected:
    // Runs before the test body, so the added panels and skin button are already in the scene
    // description when a test calls Launch.
    DailyRewards() {
        json* panels = FindInScene("DailyRewardImages");
        for (int day = 1; day <= 5; ++day) (*panels)["children"].push_back(Panel(day));
        // The carousel button the fifth reward makes usable.
        json* carousel = FindInScene("SkinSelectionCanvas");
        (*carousel)["children"].push_back({{"name", DailyRewardManager::kRewardSkin},
                                           {"tag", "SkinSelectionButton"},
                                           {"components", {{{"kind", "RectTransform"}}, {{"kind", "Image"}},
                                                           {{"kind", "Button"}, {"interactable", false}}}}});
        // One request a connection: a kept-alive one would hold up the server's stop for seconds.
        server_.Routes().set_keep_alive_max_count(1);
        // The handler runs on the server's threads while the test runs on its own. That is why the
        // counter is atomic and the reply is read under the mutex.
        server_.Routes().Get(std::string(TimeManager::kPath), [this](const httplib::Request&, httplib::Response& res) {
            ++dateRequests_;
            std::lock_guard lock(replyMutex_);
            res.status = status_;
            res.set_content(reply_, "text/plain");
        });
        // Routes are registered before the start, so no request can reach a server that lacks its
        // handler.
        server_.Start();
        UseServer(server_.Url(""));
    }
    // The handler uses the mutex, reply and counter, which are declared after the server and so
    // destroyed before it. Stopping here ends the serving while they still exist.
    ~DailyRewards() override { server_.Stop(); }

    // Points the game at an address and installs this fixture's HTTP client. Call it before
    // Launch, because the date is fetched at start-up.
    void UseServer(const std::string& address) {
        settings.Set(platform::BuildSettings::kWebServer, address);
        services_.reset();  // the previous set goes back first, so the sets nest
        // Taken after the reset, so it is the surrounding set, with the HTTP client alone
        // replaced.
        platform::ServiceSet s = platform::Services::Current();
        s.http = &http_;
        // The new object is built before the assignment would release an old one. Without the
        // reset above, the old set would be put back after the new one was installed, undoing it.
        services_ = std::make_unique<platform::ScopedServices>(s);
    }
    // Body and status change under one lock, so a request sees either the old pair or the new
    // pair. A date the game has already fetched is not affected.
    void Reply(std::string body, int status = 200) {
        std::lock_guard lock(replyMutex_);
        reply_ = std::move(body);
        status_ = status;
    }
    // A save past consent and tutorial with `claims` rewards taken, the last at `last`.
    void SavedProgress(int claims, nrbf::DateTime last, int coins = 0) {
        // With the consent and tutorial flags set, neither of those screens stands in front of the
        // calendar, and a test can start directly at the daily reward.
        PlayerData d;
        d._hasSeenConsentForm_ = true;
        d._hasTutPlayed_ = true;
        d._playerCoins_ = coins;
        d._purchasedSkinList_ = StartingPurchasedSkinList();
        d._selectedSkin_ = "DefaultBirdSpriteSheet";
        d._language = "english";
        d._lastDailyRewardClaim = last;
        d._dailyRewardClaims = claims;
        // A failed ASSERT here leaves this helper and not the calling test, which carries on with
        // the failure recorded.
        ASSERT_TRUE(PlayerSaveFile((data_ / PlayerSaveFile::kFileName).string()).Save(d).ok);
    }
    // Reads the file afresh on each call, so it shows what the game really wrote and not what it
    // merely holds in memory.
    PlayerData Saved() { return PlayerSaveFile((data_ / PlayerSaveFile::kFileName).string()).Load().data; }

    // Launches and runs the first frames with the network answering before each frame, as a
    // headless run of the program does.
    void LaunchSettled(int frames = 3) {
        // The order matters: the hook is set on the application that Launch creates, and it must
        // be in place before the first frame runs.
        Launch();
        SettleNetwork();
        Frames(frames);
    }
    void SettleNetwork() {
        // Before each frame, waits up to 10 real seconds for open requests and then polls so their
        // results are delivered. The outcome then depends on the frame count and not on how fast
        // the loopback answers. Each launch needs its own call.
        run().app().SetBeforeFrame([this](engine::Application&) {
            http_.WaitForAll(std::chrono::seconds(10));
            platform::Services::Poll();
        });
    }
    void Collect() {
        // The quarter second that follows lets the claim finish and the calendar close before the
        // caller checks anything.
        ASSERT_TRUE(Click("DailyRewardCollectButton"));
        Seconds(0.25f);
    }

    // False means either switched off or not found: a missing panel, child or Image component
    // gives the same answer as a disabled one.
    bool ImageOn(int day, const char* child) {
        engine::SceneObject* panel = Find("Day" + std::to_string(day) + "RewardImage");
        // The search starts at the panel, since all five panels have children with the same names.
        engine::Transform* t = panel ? panel->transform().Find(child) : nullptr;
        engine::Image* image = t ? t->object().GetComponent<engine::Image>() : nullptr;
        return image && image->enabled();
    }
    // Unlike ImageOn, this follows the pointers unchecked, so the caller must name a day from 1 to
    // 5 and a child that has an Image.
    engine::Vec4 Colour(int day, const char* child) {
        engine::SceneObject* panel = Find("Day" + std::to_string(day) + "RewardImage");
        return panel->transform().Find(child)->object().GetComponent<engine::Image>()->color();
    }
    // A canvas that does not exist counts as hidden.
    static bool Shown(engine::Canvas* c) { return c && c->enabled(); }

    platform_test::LoopbackServer server_;
    platform::HttpClient http_;
    // Declared after the client it points to, so it is destroyed first and the installed set never
    // outlives that client.
    std::unique_ptr<platform::ScopedServices> services_;
    // Guards the reply text and its status together.
    std::mutex replyMutex_;
    std::string reply_ = "12-17-2026/16:05:09";
    int status_ = 200;
    std::atomic<int> dateRequests_{0};
};

// No save is written, so the launch goes through consent, tutorial and calendar in that order.
TEST_F(DailyRewards, AFirstLaunchOffersDayOneOnceConsentAndTutorialAreDone) {
    LaunchSettled();
    ASSERT_TRUE(Shown(S::PrivacyConsentCanvas_));
    EXPECT_FALSE(Shown(S::DailyRewardsCanvas));
    ASSERT_TRUE(Click("PrivacyConsentAgreeButton"));
    Seconds(0.3f);
    ASSERT_TRUE(Shown(S::TutorialCanvas_));
    ASSERT_TRUE(Click("CloseTutorialButton"));
    Seconds(0.3f);

    EXPECT_TRUE(Shown(S::DailyRewardsCanvas));
    EXPECT_FALSE(Shown(S::MainMenu_));
    // Exact counts of one show that the date is fetched and reported a single time, although two
    // screens are closed along the way.
    EXPECT_EQ(run().LogCount("==> step 1. Getting info from internet now!"), 1);
    EXPECT_EQ(run().LogCount("==> step 2. Got the info from internet!"), 1);
    EXPECT_EQ(run().LogCount("The date is : 12-17-2026"), 1);
    EXPECT_EQ(run().LogCount("The time is : 16:05:09"), 1);
    EXPECT_EQ(run().LogCount("2026-12-17 16:05:09"), 1);
    EXPECT_EQ(S::TimeManagerScript->GetCurrentDateNow(), "12-17-2026");
    EXPECT_EQ(S::TimeManagerScript->GetCurrentTimeNow(), "16:05:09");
}

TEST_F(DailyRewards, TheCalendarIsTheFirstScreenAndAClaimPaysTenCoinsStampedWithTheServerTime) {
    // Zero claims with the initial claim date makes the first reward due at once. The purse of 5
    // plus the reward of 10 gives the 15 checked below.
    SavedProgress(0, DataController_::InitialDailyRewardClaim(), 5);
    LaunchSettled();
    ASSERT_TRUE(Shown(S::DailyRewardsCanvas));
    EXPECT_FALSE(Shown(S::MainMenu_));
    // The panel that is due swaps its normal image for the highlighted one; the later days keep
    // the normal one.
    EXPECT_FALSE(ImageOn(1, "NormalImage"));
    EXPECT_TRUE(ImageOn(1, "HighLightedImage"));
    for (int day = 1; day <= 5; ++day) EXPECT_FALSE(ImageOn(day, "CollectedImage")) << day;
    for (int day = 2; day <= 5; ++day) EXPECT_TRUE(ImageOn(day, "NormalImage")) << day;

    // The claim carries the time fetched at start-up, however long the player waits to tap.
    Reply("12-19-2026/09:00:00");
    Seconds(3.0f);
    // Taken as a baseline, so the check counts the sounds of this claim alone.
    const int purchaseSounds = Plays("Audio/PurchaseSound");
    Collect();
    EXPECT_EQ(Plays("Audio/PurchaseSound"), purchaseSounds + 1);
    EXPECT_EQ(DataController_::_playerCoins_, 15);
    EXPECT_FALSE(Shown(S::DailyRewardsCanvas));
    EXPECT_TRUE(Shown(S::MainMenu_));
    const PlayerData saved = Saved();
    EXPECT_EQ(saved._playerCoins_, 15);
    EXPECT_EQ(saved._dailyRewardClaims, 1);
    // The stamp is the start-up date of 17 December. Had the claim asked the server again, it
    // would be 19 December at 09:00.
    EXPECT_EQ(saved._lastDailyRewardClaim.ticks, At(2026, 12, 17, 16, 5, 9).ticks);
}

TEST_F(DailyRewards, AClaimOnAFullPurseKeepsTheLargestBalance) {
    constexpr int kMost = std::numeric_limits<int>::max();
    // Five below the limit, so adding 10 would overflow an int by 5; the balance must stop at the
    // maximum.
    SavedProgress(0, DataController_::InitialDailyRewardClaim(), kMost - 5);
    LaunchSettled();
    ASSERT_TRUE(Shown(S::DailyRewardsCanvas));
    Collect();
    EXPECT_EQ(DataController_::_playerCoins_, kMost);
    EXPECT_EQ(Saved()._playerCoins_, kMost);
}

struct RuleCase {
    const char* reply;
    bool offered;
};

TEST_F(DailyRewards, ARewardIsDueAfterTwentyFourHoursOfServerTimeAndNotBefore) {
    // Each date is measured against a last claim on 17 December at 16:05:09. The first row is 23
    // hours, 59 minutes and 59 seconds later, the second exactly 24 hours.
    const RuleCase cases[] = {
        {"12-18-2026/16:05:08", false},  // one second short
        {"12-18-2026/16:05:09", true},   // exactly 24 hours
        {"12-17-2026/23:59:59", false},  // a new calendar day is not enough
        {"12-16-2026/16:05:09", false},  // the server clock went back
        {"01-02-2027/00:00:00", true},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.reply);
        // The controller's values are static and outlast a launch, so without this a row would
        // start with what the previous one left behind.
        DataController_::ResetToLaunchValues();
        SavedProgress(1, At(2026, 12, 17, 16, 5, 9));
        Reply(c.reply);
        LaunchSettled();
        EXPECT_EQ(Shown(S::DailyRewardsCanvas), c.offered);
        // Exactly one of calendar and menu is up, whichever way the rule decides.
        EXPECT_NE(Shown(S::MainMenu_), c.offered);
        // Holds for the rows without an offer too, which shows that the 24-hour rule turned them
        // down and not a missing date.
        EXPECT_TRUE(S::TimeManagerScript->GetWasTimeRetrived());
    }
}

TEST_F(DailyRewards, ADamagedClaimCountOffersNothingAndStartsOnTheMenu) {
    for (int claims : {-1, -1000}) {
        SCOPED_TRACE(claims);
        DataController_::ResetToLaunchValues();
        // The initial claim date is the one that makes a reward due when the count is 0, so the
        // negative count alone is what stops the offer here.
        SavedProgress(claims, DataController_::InitialDailyRewardClaim());
        LaunchSettled();
        EXPECT_FALSE(S::DailyRewardManagerScript->CheckIfRewardedCanvasSholdBeDisplayed());
        EXPECT_FALSE(Shown(S::DailyRewardsCanvas));
        EXPECT_TRUE(Shown(S::MainMenu_));
        // Asked anyway, the panels stay as they are.
        S::DailyRewardManagerScript->SetUpRewards();
        for (int day = 1; day <= 5; ++day) EXPECT_FALSE(ImageOn(day, "HighLightedImage")) << day;
    }
}

TEST_F(DailyRewards, AfterThreeClaimsTheFirstPanelsAreGreyAndTheFourthPaysAHundred) {
    // From 16 December 08:00 to the default reply is a little over 32 hours, so the fourth reward
    // is due. It pays 100 on top of 40, hence 140 below.
    SavedProgress(3, At(2026, 12, 16, 8, 0, 0), 40);
    LaunchSettled();
    ASSERT_TRUE(Shown(S::DailyRewardsCanvas));
    const engine::Vec4 grey{180.0f / 255.0f, 180.0f / 255.0f, 180.0f / 255.0f, 1.0f};
    for (int day = 1; day <= 3; ++day) {
        SCOPED_TRACE(day);
        EXPECT_TRUE(ImageOn(day, "CollectedImage"));
        for (const char* child : {"RewardText", "RewardImage", "DayTitle", "NormalImage"}) {
            EXPECT_EQ(Colour(day, child), grey) << child;
        }
    }
    EXPECT_FALSE(ImageOn(4, "NormalImage"));
    EXPECT_TRUE(ImageOn(4, "HighLightedImage"));
    EXPECT_FALSE(ImageOn(4, "CollectedImage"));
    // White means untinted: the grey stops at the third panel.
    EXPECT_EQ(Colour(4, "RewardImage"), (engine::Vec4{1, 1, 1, 1}));
    EXPECT_TRUE(ImageOn(5, "NormalImage"));

    Collect();
    EXPECT_EQ(Saved()._playerCoins_, 140);
    EXPECT_EQ(Saved()._dailyRewardClaims, 4);
}

TEST_F(DailyRewards, TheFifthClaimGivesAndWearsTheSkinAndNoDateIsAskedForAgain) {
    SavedProgress(4, At(2026, 12, 16, 8, 0, 0), 40);
    LaunchSettled();
    ASSERT_TRUE(Shown(S::DailyRewardsCanvas));
    EXPECT_TRUE(ImageOn(5, "HighLightedImage"));
    engine::Button* skinButton = Find(DailyRewardManager::kRewardSkin)->GetComponent<engine::Button>();
    // The scene starts with this button unusable, so finding it usable after the claim is the
    // claim's doing.
    ASSERT_FALSE(skinButton->IsInteractable());

    Collect();
    EXPECT_TRUE(skinButton->IsInteractable());
    ASSERT_NE(BirdReveal::Current(), nullptr) << "the new bird is shown off";
    EXPECT_EQ(BirdReveal::Current()->skin(), DailyRewardManager::kRewardSkin);
    const PlayerData saved = Saved();
    EXPECT_EQ(saved._dailyRewardClaims, 5);
    EXPECT_EQ(saved._selectedSkin_, DailyRewardManager::kRewardSkin);
    // The balance stays at 40, as the fifth reward is the skin and no coins.
    EXPECT_EQ(saved._playerCoins_, 40);
    bool owned = false;
    // The comparison and the && are evaluated before |=, so the skin must be both listed and
    // marked as owned in one entry.
    for (const auto& [skin, has] : saved._purchasedSkinList_) owned |= skin == DailyRewardManager::kRewardSkin && has;
    EXPECT_TRUE(owned);

    // The next launch does not ask the server at all and goes straight to the menu.
    const int asked = dateRequests_;
    DataController_::ResetToLaunchValues();
    LaunchSettled();
    EXPECT_EQ(dateRequests_, asked);
    EXPECT_TRUE(Shown(S::MainMenu_));
    EXPECT_FALSE(Shown(S::DailyRewardsCanvas));
}

TEST_F(DailyRewards, TwoQuickTapsClaimTwoSuccessiveRewards) {
    SavedProgress(0, DataController_::InitialDailyRewardClaim());
    LaunchSettled();
    ASSERT_TRUE(Click("DailyRewardCollectButton"));
    // Two frames are too few for the calendar to close, so the second tap still reaches the
    // button. It is paid as day 2 without a further 24 hours: 10 + 20 = 30 coins.
    Frames(2);
    ASSERT_TRUE(Click("DailyRewardCollectButton"));
    Seconds(0.3f);
    EXPECT_EQ(Saved()._playerCoins_, 30);
    EXPECT_EQ(Saved()._dailyRewardClaims, 2);
}

// ---------------------------------------------------------------------------------------------
// When no usable date arrives

class BrokenDateServer : public DailyRewards {
protected:
    // Each kind of failure has its own path prefix on one server, so a test picks it by the base
    // address it passes to UseServer.
    BrokenDateServer() {
        auto& r = broken_.Routes();
        r.set_keep_alive_max_count(1);
        r.Get("/slow/getdate.php", [this](const httplib::Request&, httplib::Response& res) {
            // Holds the answer back until the fixture is torn down or 10 seconds pass, whichever
            // is first.
            platform_test::WaitUntil([this] { return release_.load(); }, std::chrono::seconds(10));
            res.set_content("12-17-2026/16:05:09", "text/plain");
        });
        r.Get("/trickle/getdate.php", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [this](size_t offset, httplib::DataSink& sink) {
                // One byte of a valid date every 200 ms: it would be whole long after the time-out.
                static const std::string date = "12-17-2026/16:05:09";
                // The offset is the number of bytes already sent. The date has 19, so a full reply
                // takes about 3.8 seconds; teardown cuts it short.
                if (offset >= date.size() || release_) {
                    sink.done();
                    return true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                // A failed write returns false, which tells httplib to drop the response once the
                // client has gone.
                return sink.write(date.data() + offset, 1);
            });
        });
        r.Get("/huge/getdate.php", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(10 * 1024 * 1024, '1'), "text/plain");
        });
        r.Get("/garbage/getdate.php", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html><body>It works!</body></html>", "text/html");
        });
        r.Get("/error/getdate.php", [](const httplib::Request&, httplib::Response& res) {
            // The body is a valid date, so the status alone must get it refused.
            res.status = 500;
            res.set_content("12-17-2026/16:05:09", "text/plain");
        });
        broken_.Start();
    }
    ~BrokenDateServer() override {
        // Set before the stop, so that handlers still waiting or trickling finish at once and do
        // not hold it up.
        release_ = true;
        broken_.Stop();
    }
    platform_test::LoopbackServer broken_;
    std::atomic<bool> release_{false};
};

struct FailureCase {
    const char* name;
    const char* base;     // a path on the broken server, or "" for a port where nothing listens
    bool settle;          // the network answers before each frame (the real time-out path)
    const char* logLine;  // what says why no reward is offered
};

TEST_F(BrokenDateServer, NoUsableDateOffersNothingAndTheMenuComesOnTime) {
    // The log line tells two outcomes apart: "not retrieved" when no complete reply came in,
    // "refused" when one arrived but could not be used.
    const FailureCase cases[] = {
        {"refused", "", true, "Server time not retrieved"},
        {"no answer (the game's clock runs out)", "/slow", false, "Server time not retrieved"},
        {"a trickle (the client's time-out)", "/trickle", true, "Server time not retrieved"},
        {"10 MB", "/huge", true, "Server time not retrieved"},
        {"garbage", "/garbage", true, "Server date refused"},
        {"server error", "/error", true, "Server date refused"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        DataController_::ResetToLaunchValues();
        // Drops the lines of earlier rows, which would otherwise push the count of one too high.
        engine::Log::ClearCaptured();
        SavedProgress(0, DataController_::InitialDailyRewardClaim());
        // An empty base begins with the terminating zero, which is false and selects the closed
        // port.
        const std::string base = *c.base ? broken_.Url(c.base)
                                         : "http://127.0.0.1:" + std::to_string(platform_test::ClosedPort());
        UseServer(base);
        Launch();
        // Without the hook no frame waits for the network, so the game's own clock runs out first.
        // With it, frames wait until the client has answered or given up.
        if (c.settle) SettleNetwork();
        // The time-out plus the frame that notices it and the one that shows the menu.
        Seconds(TimeManager::kTimeoutSeconds);
        Frames(2);
        EXPECT_EQ(run().LogCount(c.logLine), 1);
        EXPECT_FALSE(S::TimeManagerScript->GetWasTimeRetrived());
        EXPECT_FALSE(Shown(S::DailyRewardsCanvas));
        EXPECT_TRUE(Shown(S::MainMenu_));
    }
}

TEST_F(DailyRewards, WithoutAServerTheGameSaysSoAndGoesOn) {
    // Overrides the address set by the fixture's constructor. The loopback server is still
    // running, so a request count of zero shows that nothing was sent.
    settings.Set(platform::BuildSettings::kWebServer, "");
    SavedProgress(0, DataController_::InitialDailyRewardClaim());
    Launch();
    Frames(2);
    EXPECT_EQ(run().LogCount("Server time not retrieved"), 1);
    EXPECT_EQ(run().LogCount("No web server is set"), 1);
    EXPECT_TRUE(Shown(S::MainMenu_));
    EXPECT_EQ(dateRequests_, 0);
}

}  // namespace
