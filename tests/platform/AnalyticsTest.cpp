/*
 * Checks the analytics recorder, which appends each accepted event to a file as one JSON object
 * per line and, given a server address and an HTTP client, also holds it in a capped queue file.
 * Consent gates both, so tests that expect a record call SetConsent(true) before LogEvent. The
 * recorder's tests work in a temporary directory, where a second recorder opened on the same path
 * stands for the next launch. Personal-data requests are answered by a later Poll, and the final
 * test holds the scripted fake to that same order of calls.
 */
#include "platform/LocalAnalytics.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

#include "TestSupport.h"
#include "platform/PlayerIdentity.h"
#include "platform/fakes/FakeAnalytics.h"

namespace {

using platform::AnalyticsParameters;
using platform::LocalAnalytics;
using platform_test::LogCapture;
using platform_test::TempDir;

// A line that is not valid JSON makes parse throw, so a half-written or garbled record fails the
// calling test instead of being skipped. An empty line would throw as well, while an empty file
// gives an empty vector.
std::vector<nlohmann::json> ReadLines(const std::filesystem::path& file) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(platform_test::ReadFile(file));
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

TEST(LocalAnalyticsTest, EventsAreAppendedAsTypedJsonLines) {
    TempDir dir;
    {
        // This recorder is destroyed at the end of the inner block, before the next one opens the
        // same directory. The three lines counted later therefore show that a new launch appends
        // to the file and does not start it afresh.
        LocalAnalytics analytics(dir.Path(), "");
        analytics.SetConsent(true);
        analytics.LogEvent("GameTime", {{"gameTime", 42}});
        analytics.LogEvent("RoundsPlayed1");
    }
    LocalAnalytics analytics(dir.Path(), "");
    analytics.SetConsent(true);
    // One value of each parameter type. 1.5 has an exact binary form, so it survives float, text
    // and double unchanged and can be compared with plain equality below.
    analytics.LogEvent("Mixed", {{"whole", 7}, {"decimal", 1.5f}, {"text", "DiscoBirdSpriteSheet"}, {"switch", true}});

    std::vector<nlohmann::json> lines = ReadLines(analytics.EventFile());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["event"], "GameTime");
    EXPECT_TRUE(lines[0]["params"]["gameTime"].is_number_integer());
    EXPECT_EQ(lines[0]["params"]["gameTime"], 42);
    EXPECT_EQ(lines[1]["event"], "RoundsPlayed1");
    // empty() is true for a JSON null as well as for an empty object, so this holds whether the
    // parameters are written as {} or left out.
    EXPECT_TRUE(lines[1]["params"].empty());
    const auto& p = lines[2]["params"];
    EXPECT_TRUE(p["whole"].is_number_integer());
    EXPECT_TRUE(p["decimal"].is_number_float());
    EXPECT_EQ(p["decimal"], 1.5);
    EXPECT_EQ(p["text"], "DiscoBirdSpriteSheet");
    EXPECT_EQ(p["switch"], true);
    for (const auto& line : lines) {
        EXPECT_EQ(line["id"], analytics.AnonymousId());  // the same player across launches
        // A trailing Z marks a time as UTC in ISO 8601, so records do not depend on the device's
        // time zone.
        EXPECT_EQ(line["time"].get<std::string>().back(), 'Z');
    }
    // The identifier is the one the leaderboard and the personal-data page use.
    platform::PlayerIdentity identity(dir.Path());
    ASSERT_TRUE(identity.Ensure("test"));
    EXPECT_EQ(identity.Id(), analytics.AnonymousId());
}

TEST(LocalAnalyticsTest, TextThatIsNotUtf8IsStillRecorded) {
    TempDir dir;
    LocalAnalytics analytics(dir.Path(), "");
    analytics.SetConsent(true);
    // The byte 0xff cannot occur in UTF-8, and 0xc3 opens a two-byte character that never gets its
    // second byte. The length 5 counts the four letters and that lone byte. By default the JSON
    // library throws when it writes out such text, so the recorder has to deal with it before or
    // while writing.
    analytics.LogEvent("PurchasedSkin\xff", {{"skin", std::string("Bird\xc3", 5)}});
    std::vector<nlohmann::json> lines = ReadLines(analytics.EventFile());
    ASSERT_EQ(lines.size(), 1u);
    // rfind with position 0 tests for a prefix only. What stands in place of the bad byte is left
    // open.
    EXPECT_EQ(lines[0]["event"].get<std::string>().rfind("PurchasedSkin", 0), 0u);
}

TEST(LocalAnalyticsTest, AnIdentityFileThatIsDamagedIsReplaced) {
    TempDir dir;
    platform_test::WriteFile(dir / platform::PlayerIdentity::kFileName, "not-an-identity\n");
    // The capture starts before the recorder exists, so it sees a warning whether the identity is
    // read at construction or at the first AnonymousId call.
    LogCapture log;
    std::string id;
    {
        LocalAnalytics analytics(dir.Path(), "");
        id = analytics.AnonymousId();
    }
    EXPECT_EQ(log.Warnings(), 1);
    // A fresh identifier is 32 lowercase hexadecimal digits, which the damaged text could not pass
    // for.
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    // A further recorder on the same directory must report the same identifier, which shows that
    // the replacement was saved and not just held in memory.
    EXPECT_EQ(LocalAnalytics(dir.Path(), "").AnonymousId(), id);
}

TEST(LocalAnalyticsTest, AnUnwritableDataDirectoryWarnsOncePerFailingStretch) {
    TempDir dir;
    platform_test::WriteFile(dir / "file", "");
    LogCapture log;
    LocalAnalytics analytics(dir / "file", "");  // a file where the folder should be
    analytics.SetConsent(true);
    analytics.LogEvent("GameTime", {{"gameTime", 1}});
    analytics.LogEvent("GameTime", {{"gameTime", 2}});
    // Both events fail with no success between them, so they belong to one failing stretch and
    // share one warning.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "Analytics events not recorded"), 1);
}

// A server address where nothing listens: events queue, nothing is sent.
constexpr const char* kNoServer = "http://127.0.0.1:1";

TEST(LocalAnalyticsTest, WithoutConsentNothingIsWrittenOrQueued) {
    struct Case {
        const char* what;
        std::vector<int> answers;  // consent answers before the round: 1 yes, 0 no
        bool recorded;
    };
    // Only the latest answer counts, and silence counts as no. The two cases with a no also log an
    // event just before it, which must be missing from the queue afterwards.
    const Case cases[] = {
        {"before any answer", {}, false},
        {"after no", {0}, false},
        {"after yes", {1}, true},
        {"after yes, then no", {1, 0}, false},
        {"after no, then yes from the settings", {0, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        platform::HttpClient http;
        LocalAnalytics analytics(dir.Path(), kNoServer, &http);
        for (int answer : c.answers) {
            // Something recorded under an earlier yes must not outlive a later no.
            if (answer == 0) analytics.LogEvent("RoundsPlayed1");
            analytics.SetConsent(answer == 1);
        }
        // In the case of yes and then no, an event has already been written under the yes.
        // Comparing the count before and after the two events below leaves that line out of the
        // result.
        const std::size_t linesBefore = std::filesystem::exists(analytics.EventFile()) ? ReadLines(analytics.EventFile()).size() : 0;
        analytics.LogEvent("GameTime", {{"gameTime", 3}});
        analytics.LogEvent("NewHighScore", {{"highScore", 3}});
        analytics.Flush();
        const std::size_t lines = std::filesystem::exists(analytics.EventFile()) ? ReadLines(analytics.EventFile()).size() : 0;
        EXPECT_EQ(lines - linesBefore, c.recorded ? 2u : 0u);
        // Two and not three in the case of no and then yes: the event logged before the no came
        // without consent, so the later yes does not bring it back.
        EXPECT_EQ(analytics.QueuedEvents(), c.recorded ? 2u : 0u);
        EXPECT_EQ(std::filesystem::exists(analytics.QueueFile()), c.recorded);
        // Events refused or discarded for lack of consent are not counted as dropped.
        EXPECT_EQ(analytics.DroppedEvents(), 0u);
    }
}

TEST(LocalAnalyticsTest, EventsKeptOnTheDeviceAreRecordedButNeverQueued) {
    TempDir dir;
    platform::HttpClient http;
    LocalAnalytics analytics(dir.Path(), kNoServer, &http);
    // The address and client are the same as in the consent test, where events do queue, so this
    // call alone accounts for the empty queue below.
    analytics.KeepEventsOnDevice();
    analytics.SetConsent(true);
    analytics.LogEvent("GameTime", {{"gameTime", 3}});
    analytics.Flush();
    EXPECT_EQ(ReadLines(analytics.EventFile()).size(), 1u);
    EXPECT_EQ(analytics.QueuedEvents(), 0u);
    EXPECT_FALSE(analytics.Sending());
    EXPECT_FALSE(std::filesystem::exists(analytics.QueueFile()));
}

TEST(LocalAnalyticsTest, TheQueueKeepsTheNewestAcrossRestartsAndCountsWhatItDropped) {
    TempDir dir;
    LogCapture log;
    {
        platform::HttpClient http;
        // The last argument caps the queue at three events. Of the five logged, numbers 1 and 2
        // are pushed out and 3, 4 and 5 stay, which gives three queued and two dropped.
        LocalAnalytics analytics(dir.Path(), kNoServer, &http, nullptr, 3);
        analytics.SetConsent(true);
        for (int i = 1; i <= 5; ++i) analytics.LogEvent("GameTime", {{"gameTime", i}});
        EXPECT_EQ(analytics.QueuedEvents(), 3u);
        EXPECT_EQ(analytics.DroppedEvents(), 2u);
    }
    platform::HttpClient http;
    LocalAnalytics analytics(dir.Path(), kNoServer, &http, nullptr, 3);
    // No consent has been given to this second recorder yet, so both numbers come from what the
    // first one left on disk.
    EXPECT_EQ(analytics.QueuedEvents(), 3u);
    EXPECT_EQ(analytics.DroppedEvents(), 2u);
    const nlohmann::json queue = nlohmann::json::parse(platform_test::ReadFile(analytics.QueueFile()));
    ASSERT_EQ(queue["events"].size(), 3u);
    EXPECT_EQ(queue["events"][0]["params"]["gameTime"], 3);  // the oldest went first
    EXPECT_EQ(queue["events"][2]["params"]["gameTime"], 5);
    // A no empties the queue, resets the dropped count and removes the file, even though these
    // events were queued under an earlier yes.
    analytics.SetConsent(false);
    EXPECT_EQ(analytics.QueuedEvents(), 0u);
    EXPECT_EQ(analytics.DroppedEvents(), 0u);
    EXPECT_FALSE(std::filesystem::exists(analytics.QueueFile()));
}

TEST(LocalAnalyticsTest, ADamagedQueueIsCountedAsDroppedAndReplaced) {
    TempDir dir;
    // The text breaks off inside its first event, so it cannot be parsed as JSON.
    platform_test::WriteFile(dir / LocalAnalytics::kQueueFileName, "{\"events\": [{\"uid\": \"x\"");
    LogCapture log;
    platform::HttpClient http;
    LocalAnalytics analytics(dir.Path(), kNoServer, &http);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "Analytics queue"), 1);
    EXPECT_EQ(analytics.QueuedEvents(), 0u);
    // The damaged file as a whole counts as one dropped event.
    EXPECT_EQ(analytics.DroppedEvents(), 1u);
    analytics.SetConsent(true);
    analytics.LogEvent("RoundsPlayed1");
    EXPECT_EQ(nlohmann::json::parse(platform_test::ReadFile(analytics.QueueFile()))["events"].size(), 1u);
}

TEST(LocalAnalyticsTest, PersonalDataAnswersArriveAtALaterPoll) {
    TempDir dir;
    LogCapture log;
    // A build without a server sends nothing anywhere, so there is no page and no failure.
    {
        LocalAnalytics analytics(dir.Path(), "");
        std::vector<std::string> answers;
        analytics.RequestPersonalDataUrl({[&](const std::string& url) { answers.push_back("url " + url); },
                                          [&](const std::string& why) { answers.push_back("failure " + why); },
                                          [&] { answers.push_back("nothing held"); }});
        // The request must not call back from inside itself; the answer waits for Poll.
        EXPECT_TRUE(answers.empty());
        analytics.Poll();
        analytics.Poll();
        // Two polls yield a single entry, so a request is answered once and then forgotten.
        EXPECT_EQ(answers, std::vector<std::string>{"nothing held"});
    }
    // A server that cannot be reached is a failure the game shows.
    platform::HttpClient http;
    LocalAnalytics analytics(dir.Path(), kNoServer, &http);
    std::vector<std::string> urls, failures;
    analytics.RequestPersonalDataUrl({[&](const std::string& url) { urls.push_back(url); },
                                      [&](const std::string& why) { failures.push_back(why); }, [] {}});
    // The request runs over the HTTP client, so its failure may take several rounds to arrive.
    // WaitForAll gives it time and Poll delivers the answer. The limit of 500 rounds of 10 ms ends
    // the test after about five seconds of waiting if no failure comes.
    for (int i = 0; i < 500 && failures.empty(); ++i) {
        http.WaitForAll(std::chrono::milliseconds(10));
        analytics.Poll();
    }
    EXPECT_TRUE(urls.empty());
    EXPECT_EQ(failures.size(), 1u);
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
    // With no answer scripted, the request stays pending across a Poll. The address scripted
    // afterwards then answers that same request at the next Poll, without a second call.
    fake.ScriptNoPersonalDataAnswer();
    fake.RequestPersonalDataUrl(callbacks);
    fake.Poll();
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(fake.PendingPersonalDataRequests(), 1);
    fake.ScriptPersonalDataUrl("https://x.example/me");
    fake.Poll();
    fake.ScriptPersonalDataFailure("offline");
    fake.RequestPersonalDataUrl(callbacks);
    // Still just the earlier address: a failure scripted in advance also waits for Poll.
    EXPECT_EQ(answers.size(), 1u);
    fake.Poll();
    fake.ScriptNothingHeld();
    fake.RequestPersonalDataUrl(callbacks);
    fake.Poll();
    EXPECT_EQ(answers, (std::vector<std::string>{"url https://x.example/me", "failure offline", "nothing held"}));
    // The request that was held back over two polls counts once.
    EXPECT_EQ(fake.PersonalDataRequests(), 3);
}

}  // namespace
