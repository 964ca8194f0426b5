#include "platform/LocalAnalytics.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

#include "TestSupport.h"
#include "platform/fakes/FakeAnalytics.h"

namespace {

using platform::AnalyticsParameters;
using platform::LocalAnalytics;
using platform_test::LogCapture;
using platform_test::TempDir;

std::vector<nlohmann::json> ReadLines(const std::filesystem::path& file) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(platform_test::ReadFile(file));
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

TEST(LocalAnalyticsTest, EventsAreAppendedAsTypedJsonLines) {
    TempDir dir;
    {
        LocalAnalytics analytics(dir.Path(), "");
        analytics.LogEvent("GameTime", {{"gameTime", 42}});
        analytics.LogEvent("RoundsPlayed1");
    }
    LocalAnalytics analytics(dir.Path(), "");
    analytics.LogEvent("Mixed", {{"whole", 7}, {"decimal", 1.5f}, {"text", "DiscoBirdSpriteSheet"}, {"switch", true}});

    std::vector<nlohmann::json> lines = ReadLines(analytics.EventFile());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["event"], "GameTime");
    EXPECT_TRUE(lines[0]["params"]["gameTime"].is_number_integer());
    EXPECT_EQ(lines[0]["params"]["gameTime"], 42);
    EXPECT_EQ(lines[1]["event"], "RoundsPlayed1");
    EXPECT_TRUE(lines[1]["params"].empty());
    const auto& p = lines[2]["params"];
    EXPECT_TRUE(p["whole"].is_number_integer());
    EXPECT_TRUE(p["decimal"].is_number_float());
    EXPECT_EQ(p["decimal"], 1.5);
    EXPECT_EQ(p["text"], "DiscoBirdSpriteSheet");
    EXPECT_EQ(p["switch"], true);
    for (const auto& line : lines) {
        EXPECT_EQ(line["id"], analytics.AnonymousId());  // the same player across launches
        EXPECT_EQ(line["time"].get<std::string>().back(), 'Z');
    }
}

TEST(LocalAnalyticsTest, TextThatIsNotUtf8IsStillRecorded) {
    TempDir dir;
    LocalAnalytics analytics(dir.Path(), "");
    analytics.LogEvent("PurchasedSkin\xff", {{"skin", std::string("Bird\xc3", 5)}});
    std::vector<nlohmann::json> lines = ReadLines(analytics.EventFile());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["event"].get<std::string>().rfind("PurchasedSkin", 0), 0u);
}

TEST(LocalAnalyticsTest, AnIdentifierFileThatIsDamagedIsReplaced) {
    TempDir dir;
    platform_test::WriteFile(dir / LocalAnalytics::kIdFileName, "not-an-id\n");
    LogCapture log;
    std::string id;
    {
        LocalAnalytics analytics(dir.Path(), "");
        id = analytics.AnonymousId();
    }
    EXPECT_EQ(log.Warnings(), 1);
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(LocalAnalytics(dir.Path(), "").AnonymousId(), id);
}

TEST(LocalAnalyticsTest, AnUnwritableDataDirectoryWarnsOncePerFailingStretch) {
    TempDir dir;
    platform_test::WriteFile(dir / "file", "");
    LogCapture log;
    LocalAnalytics analytics(dir / "file", "");  // a file where the folder should be
    analytics.LogEvent("GameTime", {{"gameTime", 1}});
    analytics.LogEvent("GameTime", {{"gameTime", 2}});
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "Analytics events not recorded"), 1);
}

TEST(LocalAnalyticsTest, PersonalDataAnswersArriveAtTheNextPoll) {
    struct Case {
        const char* server;
        bool held;  // false: a build without a server sends nothing anywhere, so there is no page
    };
    const Case cases[] = {{"https://flapstrike.example", true}, {"https://flapstrike.example/", true}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        TempDir dir;
        LocalAnalytics analytics(dir.Path(), c.server);
        std::vector<std::string> urls, failures;
        int nothingHeld = 0;
        analytics.RequestPersonalDataUrl({[&](const std::string& url) { urls.push_back(url); },
                                          [&](const std::string& why) { failures.push_back(why); },
                                          [&] { ++nothingHeld; }});
        EXPECT_TRUE(urls.empty() && failures.empty() && nothingHeld == 0);
        analytics.Poll();
        analytics.Poll();
        // Never a failure: without a server nothing was sent, and no connection is at fault.
        EXPECT_TRUE(failures.empty());
        if (c.held) {
            EXPECT_EQ(urls, std::vector<std::string>{"https://flapstrike.example/personal-data/?id=" +
                                                     analytics.AnonymousId()});
            EXPECT_EQ(nothingHeld, 0);
        } else {
            EXPECT_TRUE(urls.empty());
            EXPECT_EQ(nothingHeld, 1);
        }
    }
}

TEST(FakeAnalyticsTest, RecordsEventsInOrderAndAnswersAsScripted) {
    platform::FakeAnalytics fake;
    fake.LogEvent("NewHighScore", {{"highScore", 812}});
    fake.LogEvent("HighScoreAbove800");
    fake.LogEvent("AdContinue");
    EXPECT_EQ(fake.EventNames(), (std::vector<std::string>{"NewHighScore", "HighScoreAbove800", "AdContinue"}));
    EXPECT_EQ(fake.Events()[0].parameters, (AnalyticsParameters{{"highScore", 812}}));
    EXPECT_EQ(fake.CountEvents("AdContinue"), 1);

    std::vector<std::string> answers;
    platform::PersonalDataCallbacks callbacks{[&](const std::string& u) { answers.push_back("url " + u); },
                                              [&](const std::string& r) { answers.push_back("failure " + r); },
                                              [&] { answers.push_back("nothing held"); }};
    fake.ScriptNoPersonalDataAnswer();
    fake.RequestPersonalDataUrl(callbacks);
    fake.Poll();
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(fake.PendingPersonalDataRequests(), 1);
    fake.ScriptPersonalDataUrl("https://x.example/me");
    fake.Poll();
    fake.ScriptPersonalDataFailure("offline");
    fake.RequestPersonalDataUrl(callbacks);
    EXPECT_EQ(answers.size(), 1u);
    fake.Poll();
    fake.ScriptNothingHeld();
    fake.RequestPersonalDataUrl(callbacks);
    fake.Poll();
    EXPECT_EQ(answers, (std::vector<std::string>{"url https://x.example/me", "failure offline", "nothing held"}));
    EXPECT_EQ(fake.PersonalDataRequests(), 3);
}

}  // namespace
