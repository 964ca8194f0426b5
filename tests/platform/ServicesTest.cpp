#include "platform/LocalServices.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "TestSupport.h"
#include "engine/app/Headless.h"
#include "platform/fakes/FakeAnalytics.h"
#include "platform/fakes/FakeGamesService.h"
#include "platform/fakes/FakeRewardedVideo.h"

namespace {

using platform::Services;

TEST(ServicesTest, PollReachesEveryInstalledServiceAndScopesRestore) {
    platform::FakeAnalytics analytics;
    platform::FakeGamesService games;
    platform::FakeRewardedVideo ads;
    std::vector<std::string> answers;
    {
        platform::ServiceSet set;
        set.analytics = &analytics;
        set.games = &games;
        set.rewardedVideo = &ads;
        platform::ScopedServices scope(set);
        EXPECT_EQ(Services::Current().analytics, &analytics);
        Services::Current().analytics->RequestPersonalDataUrl(
            {nullptr, [&](const std::string&) { answers.push_back("privacy"); }, nullptr});
        Services::Current().games->SignIn(true, [&](bool) { answers.push_back("sign-in"); });
        Services::Poll();
    }
    EXPECT_EQ(answers, (std::vector<std::string>{"privacy", "sign-in"}));
    EXPECT_EQ(Services::Current().analytics, nullptr);
}

// Two applications in one process, as tests, the simulator or the replay player run them: each runs
// with the set given to it, one given none with the set outside them.
TEST(ServicesTest, EachApplicationRunsWithItsOwnSet) {
    platform::FakeAnalytics outsideAnalytics, analyticsOfA, analyticsOfB;
    platform::ServiceSet outsideSet, setOfA, setOfB;
    outsideSet.analytics = &outsideAnalytics;
    setOfA.analytics = &analyticsOfA;
    setOfB.analytics = &analyticsOfB;
    const platform::ScopedServices outside(outsideSet);
    engine::HeadlessRun a;
    engine::HeadlessRun b;
    engine::HeadlessRun none;
    EXPECT_EQ(Services::Current().analytics, &outsideAnalytics);
    const auto seenBy = [](engine::HeadlessRun& run) {
        platform::Analytics* seen = nullptr;
        run.app().SetBeforeFrame([&](engine::Application&) { seen = Services::Current().analytics; });
        run.Step();
        return seen;
    };
    {
        const platform::ScopedServices ofA(a.app().context(), setOfA);
        const platform::ScopedServices ofB(b.app().context(), setOfB);
        EXPECT_EQ(seenBy(a), &analyticsOfA);
        EXPECT_EQ(seenBy(b), &analyticsOfB);
        EXPECT_EQ(seenBy(none), &outsideAnalytics);
        // Between frames the newest application is in use, and it has none of its own.
        EXPECT_EQ(Services::Current().analytics, &outsideAnalytics);
    }
    // Each scope put back what its application had: none of its own.
    EXPECT_EQ(seenBy(a), &outsideAnalytics);
    EXPECT_EQ(seenBy(b), &outsideAnalytics);
}

TEST(LocalServicesTest, BuildsEveryServiceFromTheSettings) {
    platform_test::TempDir dir;
    platform_test::LoopbackServer server;
    server.Routes().Get("/remote-config.json", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"EnemyMoveSpeed": 2.5})", "application/json");
    });
    // The personal-data page is asked for with the player's identity; the answer is a one-time access.
    std::string askedBy;
    server.Routes().Post("/personal-data/access", [&askedBy](const httplib::Request& req, httplib::Response& res) {
        askedBy = nlohmann::json::parse(req.body, nullptr, false).value("playerId", "");
        res.set_content(R"({"access": ")" + std::string(64, 'a') + R"("})", "application/json");
    });
    server.Start();
    platform::BuildSettings settings;
    ASSERT_TRUE(settings.Set(platform::BuildSettings::kWebServer, server.Url("")));
    ASSERT_TRUE(settings.Set(platform::BuildSettings::kLocalPlayerName, "Ada"));
    {
        platform::LocalServices services(settings, dir.Path());
        services.Install();
        EXPECT_EQ(Services::Current().remoteConfig, &services.GetRemoteConfig());
        std::string url;
        Services::Current().analytics->RequestPersonalDataUrl({[&](const std::string& u) { url = u; }, nullptr, nullptr});
        ASSERT_TRUE(platform_test::WaitUntil([&] {
            Services::Poll();
            return !services.GetRemoteConfig().IsRefreshPending() && !url.empty();
        }));
        EXPECT_EQ(url, server.Url("/personal-data/?access=") + std::string(64, 'a'));
        // Asked for under the identity the leaderboard uses too, never by the identifier alone.
        EXPECT_EQ(askedBy, services.GetAnalytics().AnonymousId());
    }
    EXPECT_EQ(Services::Current().remoteConfig, nullptr);
    platform::LocalServices next(settings, dir.Path());
    EXPECT_FLOAT_EQ(next.GetRemoteConfig().GetFloat("EnemyMoveSpeed", 2.0f), 2.5f);
}

}  // namespace
