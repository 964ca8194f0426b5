/*
 * Checks a configuration that answers lookups from a cache file and fetches a newer document for
 * the next launch. The constructor reads the cache and, given an address and an HTTP client,
 * starts a refresh. Poll writes an arrived answer to the cache, and destruction does so if no Poll
 * came in between. Values read at the start hold for the whole run, so a new document is seen by
 * an object built later on the same directory. One lookup table runs against both the local
 * implementation and the fake, which ties them to the same type rules.
 */
#include "platform/LocalRemoteConfig.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "TestSupport.h"
#include "platform/fakes/FakeRemoteConfig.h"

namespace {

using platform::LocalRemoteConfig;
using platform::RemoteValues;
using platform_test::LogCapture;
using platform_test::TempDir;

enum class Lookup { Int, Float, Bool };

// Fallback and expected value are doubles so that one table serves three getters. Bool rows read 0
// as false and other values as true.
struct LookupCase {
    Lookup lookup;
    const char* key;
    double fallback;
    double expected;
};

// The one set of rules both implementations answer by.
void ExpectLookups(const platform::RemoteConfig& config) {
    // A row whose expected value equals its fallback checks a refusal. Where the key exists, the
    // fallback differs from what a loose conversion would give: "Text" holds "3.5" but must yield
    // 2, and PlayerInvulnerable read as an int must yield 3, not 1.
    const LookupCase cases[] = {
        {Lookup::Int, "IncreaseEnemySpawnRateTime", 1, 40},
        {Lookup::Int, "InterstitialAdRate", 5, 300},     // the caller keeps the low 8 bits, not the service
        {Lookup::Int, "Whole", 1, 12},                   // 12.0 is a whole number
        {Lookup::Int, "EnemyShootForce", 1, 1},          // 600.5 is not
        {Lookup::Int, "Huge", 7, 7},                     // beyond int
        {Lookup::Int, "PlayerInvulnerable", 3, 3},       // a switch is not a number
        {Lookup::Int, "Missing", 9, 9},
        {Lookup::Float, "EnemyShootForce", 563, 600.5},
        {Lookup::Float, "IncreaseEnemySpawnRateTime", 0, 40},
        {Lookup::Float, "TooBigForFloat", 2, 2},
        {Lookup::Float, "Text", 2, 2},
        {Lookup::Bool, "PlayerInvulnerable", 0, 1},
        {Lookup::Bool, "AdsTesting", 1, 0},
        {Lookup::Bool, "IncreaseEnemySpawnRateTime", 0, 0},  // 40 is not a switch
        {Lookup::Bool, "Missing", 1, 1},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.key);
        switch (c.lookup) {
            case Lookup::Int: EXPECT_EQ(config.GetInt(c.key, static_cast<int>(c.fallback)), c.expected); break;
            case Lookup::Float:
                // Both sides are narrowed to float, the type the getter works in, before they are
                // compared.
                EXPECT_FLOAT_EQ(config.GetFloat(c.key, static_cast<float>(c.fallback)), static_cast<float>(c.expected));
                break;
            case Lookup::Bool: EXPECT_EQ(config.GetBool(c.key, c.fallback != 0), c.expected != 0); break;
        }
    }
}

// Includes values that some getters must refuse: 5000000000 is above the int maximum of
// 2147483647, and 1e300 is beyond the float range of about 3.4e38. The list is read by no row, but
// its presence must not make the document count as damaged.
const char* kDocument = R"({
    "IncreaseEnemySpawnRateTime": 40, "InterstitialAdRate": 300, "Whole": 12.0,
    "EnemyShootForce": 600.5, "Huge": 5000000000, "TooBigForFloat": 1e300,
    "PlayerInvulnerable": true, "AdsTesting": false, "Text": "3.5", "List": [1]
})";

TEST(RemoteConfigTest, CachedValuesAnswerLookupsByTheirType) {
    TempDir dir;
    platform_test::WriteFile(dir / LocalRemoteConfig::kCacheFileName, kDocument);
    LogCapture log;
    // No address and no client means no refresh is started, so the cache file is the sole source
    // of values.
    LocalRemoteConfig config(dir.Path(), "", nullptr);
    ExpectLookups(config);
    EXPECT_FALSE(config.IsRefreshPending());
    EXPECT_EQ(log.Warnings(), 0);
}

TEST(RemoteConfigTest, FakeAnswersByTheSameRulesAndRecordsLookups) {
    platform::FakeRemoteConfig fake;
    RemoteValues parsed;
    std::string why;
    ASSERT_TRUE(platform::ParseRemoteValues(kDocument, parsed, why));
    // Copies each parsed value into the fake, so it answers from the same document without a file.
    for (const auto& [key, value] : parsed.All()) fake.Set(key, value);
    ExpectLookups(fake);
    // ExpectLookups has left its own calls in the record. Clearing it leaves just the two lookups
    // below to compare.
    fake.ClearLookups();
    fake.GetFloat("EnemyShootForce", 563.0f);
    fake.GetBool("PlayerInvulnerable", false);
    using L = platform::FakeRemoteConfig::LookupType;
    std::vector<platform::FakeRemoteConfig::Lookup> expected = {{"EnemyShootForce", L::Float},
                                                                {"PlayerInvulnerable", L::Bool}};
    EXPECT_EQ(fake.Lookups(), expected);
}

TEST(RemoteConfigTest, ADamagedCacheMeansDefaultsAndOneWarning) {
    // The last two are valid JSON, but their root is not an object. The empty text is a file that
    // exists, so it warns, unlike a cache that is not there yet.
    const char* damaged[] = {"", "not json", "{\"EnemyShootForce\": 600", "[1, 2]", "42"};
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        TempDir dir;
        platform_test::WriteFile(dir / LocalRemoteConfig::kCacheFileName, text);
        LogCapture log;
        LocalRemoteConfig config(dir.Path(), "", nullptr);
        EXPECT_FLOAT_EQ(config.GetFloat("EnemyShootForce", 563.0f), 563.0f);
        EXPECT_TRUE(config.Values().Empty());
        EXPECT_EQ(log.Warnings(), 1);
    }
}

TEST(RemoteConfigTest, NoCacheYetIsQuiet) {
    TempDir dir;
    LogCapture log;
    LocalRemoteConfig config(dir.Path(), "", nullptr);
    EXPECT_EQ(config.GetInt("EggSpawnTime", 7), 7);
    EXPECT_EQ(log.Warnings(), 0);
    // Reading a missing cache must not create one.
    EXPECT_FALSE(std::filesystem::exists(config.CacheFile()));
}

class RemoteConfigRefreshTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The handler reads status_ and body_ when a request comes in, on a server thread and
        // without a lock, so a test has to set them before it starts a launch.
        server_.Routes().Get("/remote-config.json", [this](const httplib::Request&, httplib::Response& res) {
            res.status = status_;
            res.set_content(body_, "application/json");
        });
        server_.Start();
        platform_test::WriteFile(dir_ / LocalRemoteConfig::kCacheFileName, kOldCache);
    }

    // Runs one launch against the server and answers the cache file it leaves behind.
    std::string Launch(const std::string& url) {
        // Declared before config, which holds a pointer to it, so that config is destroyed first.
        platform::HttpClient http;
        LocalRemoteConfig config(dir_.Path(), url, &http);
        // Values of this run stay those of the earlier launch, whatever arrives.
        EXPECT_FLOAT_EQ(config.GetFloat("EnemyShootForce", 563.0f), 500.0f);
        EXPECT_TRUE(config.IsRefreshPending());
        // Waiting alone would not end the refresh: Poll is what takes up the arrived answer, so
        // the condition calls it on each try.
        EXPECT_TRUE(platform_test::WaitUntil([&] {
            config.Poll();
            return !config.IsRefreshPending();
        }));
        EXPECT_FLOAT_EQ(config.GetFloat("EnemyShootForce", 563.0f), 500.0f);
        // The temporary file must be gone after a failed refresh as well as after a good one.
        EXPECT_FALSE(std::filesystem::exists(dir_ / "remote-config.json.tmp"));
        // The file is read while config still exists, so this is what Poll left behind and not the
        // work of the destructor.
        return platform_test::ReadFile(dir_ / LocalRemoteConfig::kCacheFileName);
    }

    // 500 differs from the fallback 563 and from the values the tests serve, so a lookup shows
    // which source it came from.
    static constexpr const char* kOldCache = R"({"EnemyShootForce": 500.0})";
    TempDir dir_;
    platform_test::LoopbackServer server_;
    int status_ = 200;
    std::string body_;
};

TEST_F(RemoteConfigRefreshTest, ANewDocumentReachesTheNextLaunch) {
    body_ = R"({"EnemyShootForce": 600.5, "PlayerInvulnerable": true, "EggSpawnTime": 9})";
    LogCapture log;
    std::string cache = Launch(server_.Url(LocalRemoteConfig::kServerPath));
    EXPECT_EQ(log.Warnings(), 0);
    // Compared as parsed JSON, so spacing and key order in the cache do not matter.
    EXPECT_EQ(nlohmann::json::parse(cache), nlohmann::json::parse(body_));

    LocalRemoteConfig next(dir_.Path(), "", nullptr);
    EXPECT_FLOAT_EQ(next.GetFloat("EnemyShootForce", 563.0f), 600.5f);
    EXPECT_TRUE(next.GetBool("PlayerInvulnerable", false));
    EXPECT_EQ(next.GetInt("EggSpawnTime", 7), 9);
}

TEST_F(RemoteConfigRefreshTest, AFailedRefreshKeepsTheCacheAsItWas) {
    struct Case {
        int status;
        const char* body;
        bool reachable;
    };
    // The last body, {}, would be a valid document, but its address names a closed port, so it
    // does not arrive.
    const Case cases[] = {
        {404, "{\"EnemyShootForce\": 1}", true},  // an error page that happens to be JSON
        {200, "<html>maintenance</html>", true},
        {200, "[1, 2, 3]", true},
        {200, "", true},
        {200, "{}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        status_ = c.status;
        body_ = c.body;
        std::string url = c.reachable ? server_.Url(LocalRemoteConfig::kServerPath)
                                      : "http://127.0.0.1:" + std::to_string(platform_test::ClosedPort()) +
                                            LocalRemoteConfig::kServerPath;
        LogCapture log;
        // A text comparison: a failed refresh must not even reformat the cache. The cases share
        // one cache file, so damage done by one would show in those after it.
        EXPECT_EQ(Launch(url), kOldCache);
        EXPECT_EQ(log.Warnings(), c.reachable ? 1 : 0);  // offline is normal: information only
    }
}

TEST_F(RemoteConfigRefreshTest, AnAnswerThatArrivedIsWrittenEvenWithoutAnotherPoll) {
    body_ = R"({"EnemyShootForce": 610})";
    {
        platform::HttpClient http;
        LocalRemoteConfig config(dir_.Path(), server_.Url(LocalRemoteConfig::kServerPath), &http);
        // The download arrives but the game quits before its next frame.
        ASSERT_TRUE(platform_test::WaitUntil([&] { return config.HasRefreshArrived(); }));
        // The answer has arrived but no Poll has taken it up, so the file is still the old one.
        // The write has to happen while this block's objects are destroyed.
        EXPECT_EQ(platform_test::ReadFile(dir_ / LocalRemoteConfig::kCacheFileName), kOldCache);
    }
    LocalRemoteConfig next(dir_.Path(), "", nullptr);
    EXPECT_FLOAT_EQ(next.GetFloat("EnemyShootForce", 563.0f), 610.0f);
}

}  // namespace
