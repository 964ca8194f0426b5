/*
 * Pins down which settings are accepted and what remains after a refusal, for values given to Set,
 * for key=value text given to ApplyOverride and for JSON files given to LoadFile. A refused value
 * returns false and leaves the setting as it was. A file with some bad entries also returns false,
 * yet its good entries take effect. Each test puts a LogCapture in place before it builds the
 * settings, so that the warnings can be counted.
 */
#include "platform/BuildSettings.h"

#include <gtest/gtest.h>

#include <functional>

#include "TestSupport.h"
#include "platform/RewardedVideo.h"

namespace {

using platform::BuildSettings;
using platform_test::LogCapture;
using platform_test::TempDir;

TEST(BuildSettingsTest, ShippedFileLoadsCleanly) {
    LogCapture log;
    BuildSettings settings;
    // The path leads into the source tree, so a bad entry added to the settings file there fails
    // this test.
    EXPECT_TRUE(settings.LoadFile(std::filesystem::path(FLAPSTRIKE_SOURCE_DIR) / "assets" / BuildSettings::kFileName));
    EXPECT_EQ(log.Warnings(), 0);
    EXPECT_TRUE(platform::IsAdAppKey(settings.AdAppKey()));
    EXPECT_FALSE(settings.LeaderboardId().empty());
}

// One row of the table: what is handed to Set, whether it must be accepted, and a check of the
// settings afterwards. The check runs for refused rows too, where it must describe the default.
// The pointers are borrowed, so strings built at run time have to outlive the table.
struct SetCase {
    const char* key;
    const char* value;
    bool accepted;
    std::function<bool(const BuildSettings&)> check;
};

TEST(BuildSettingsTest, OverridesAreCheckedBeforeTheyCount) {
    const std::string key(48, 'a');
    // Also 48 characters long, so the length cannot be the reason for its refusal; the final G is
    // neither lower case nor a hexadecimal digit.
    const std::string upperKey = std::string(47, 'a') + "G";
    // Some rows pin finer rules. The address with spaces around it loses them and both trailing
    // slashes, ending in "/base". The host 127.0.0.1.evil.example merely begins like the loopback
    // address, so matching a prefix would wrongly let it through. "5s" starts with a number but
    // has text left over, and the video length stays at 15. Keys are case-sensitive, so
    // "webserver" is unknown, although the switch value "ON" is accepted in capitals.
    const SetCase cases[] = {
        {"webServer", "https://flapstrike.example", true,
         [](const BuildSettings& s) { return s.WebServer() == "https://flapstrike.example"; }},
        {"webServer", " https://flapstrike.example/base// ", true,
         [](const BuildSettings& s) { return s.WebServer() == "https://flapstrike.example/base"; }},
        {"webServer", "http://127.0.0.1:8080", true,
         [](const BuildSettings& s) { return s.WebServer() == "http://127.0.0.1:8080"; }},
        {"webServer", "http://localhost:9", true,
         [](const BuildSettings& s) { return s.WebServer() == "http://localhost:9"; }},
        {"webServer", "", true, [](const BuildSettings& s) { return !s.HasWebServer(); }},
        // Plain http to another machine would send the player's identifier in the clear.
        {"webServer", "http://flapstrike.example", false, [](const BuildSettings& s) { return !s.HasWebServer(); }},
        {"webServer", "http://127.0.0.1.evil.example", false, [](const BuildSettings& s) { return !s.HasWebServer(); }},
        {"webServer", "flapstrike.example", false, [](const BuildSettings& s) { return !s.HasWebServer(); }},
        {"webServer", "https://", false, [](const BuildSettings& s) { return !s.HasWebServer(); }},
        {"webServer", "https://x.example/?a=1", false, [](const BuildSettings& s) { return !s.HasWebServer(); }},
        {"webServer", "https://user@x.example", false, [](const BuildSettings& s) { return !s.HasWebServer(); }},
        {"adAppKey", key.c_str(), true, [key](const BuildSettings& s) { return s.AdAppKey() == key; }},
        {"adAppKey", "ABCDEF", false, [](const BuildSettings& s) { return s.AdAppKey().empty(); }},
        {"adAppKey", upperKey.c_str(), false,
         [](const BuildSettings& s) { return s.AdAppKey().empty(); }},
        {"leaderboardId", "best_scores", true, [](const BuildSettings& s) { return s.LeaderboardId() == "best_scores"; }},
        {"leaderboardId", "two words", false, [](const BuildSettings& s) { return s.LeaderboardId().empty(); }},
        {"localPlayerName", "Ada", true, [](const BuildSettings& s) { return s.LocalPlayerName() == "Ada"; }},
        {"localPlayerName", "", false, [](const BuildSettings& s) { return s.LocalPlayerName() == "Player"; }},
        {"adsTestMode", "true", true, [](const BuildSettings& s) { return s.AdsTestMode(); }},
        {"adsTestMode", "ON", true, [](const BuildSettings& s) { return s.AdsTestMode(); }},
        {"adsTestMode", "maybe", false, [](const BuildSettings& s) { return !s.AdsTestMode(); }},
        {"houseVideoSeconds", "5.5", true, [](const BuildSettings& s) { return s.HouseVideoSeconds() == 5.5f; }},
        {"houseVideoSeconds", "0", false, [](const BuildSettings& s) { return s.HouseVideoSeconds() == 15.0f; }},
        {"houseVideoSeconds", "5s", false, [](const BuildSettings& s) { return s.HouseVideoSeconds() == 15.0f; }},
        {"houseVideoSeconds", "nan", false, [](const BuildSettings& s) { return s.HouseVideoSeconds() == 15.0f; }},
        {"webserver", "https://x.example", false, [](const BuildSettings& s) { return !s.HasWebServer(); }},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        LogCapture log;
        // Fresh settings for each row; otherwise a server accepted by an earlier row would still
        // be set when a refused row expects none.
        BuildSettings settings;
        EXPECT_EQ(settings.Set(c.key, c.value), c.accepted);
        EXPECT_TRUE(c.check(settings));
        EXPECT_EQ(log.Warnings(), c.accepted ? 0 : 1);
    }
}

TEST(BuildSettingsTest, ARefusedOverrideKeepsTheEarlierValue) {
    LogCapture log;
    BuildSettings settings;
    // Asserted, because the refusals below prove nothing unless an earlier value is in place.
    ASSERT_TRUE(settings.ApplyOverride("webServer=https://one.example"));
    EXPECT_FALSE(settings.ApplyOverride("webServer=http://two.example"));
    // Text without an equals sign is refused, and so is text with nothing before it.
    EXPECT_FALSE(settings.ApplyOverride("webServer"));
    EXPECT_FALSE(settings.ApplyOverride("=https://two.example"));
    EXPECT_EQ(settings.WebServer(), "https://one.example");
    // The path brings its own slash and the stored address ends without one, so the two join with
    // exactly one.
    EXPECT_EQ(settings.ServerUrl("/getdate.php"), "https://one.example/getdate.php");
    EXPECT_EQ(BuildSettings().ServerUrl("/getdate.php"), "");
}

TEST(BuildSettingsTest, UnusableFilesChangeNothing) {
    // The second text breaks off inside an object and does not parse. The last two are valid JSON
    // but not objects, so parsing alone is not enough to accept a file.
    const char* files[] = {"", "{ \"webServer\": ", "[\"webServer\"]", "null"};
    for (const char* text : files) {
        SCOPED_TRACE(text);
        TempDir dir;
        platform_test::WriteFile(dir / "settings.json", text);
        LogCapture log;
        BuildSettings settings;
        // Set before loading, so that a load which cleared the settings first would be noticed.
        settings.Set("leaderboardId", "kept");
        EXPECT_FALSE(settings.LoadFile(dir / "settings.json"));
        EXPECT_EQ(settings.LeaderboardId(), "kept");
        EXPECT_EQ(log.Warnings(), 1);
    }
    LogCapture log;
    BuildSettings settings;
    EXPECT_FALSE(settings.LoadFile("/nonexistent/settings.json"));
    EXPECT_EQ(log.Warnings(), 1);
}

TEST(BuildSettingsTest, BadEntriesAreSkippedOneByOne) {
    TempDir dir;
    // Two of the five entries are bad: a string where a switch belongs, and a key whose last
    // letter has the wrong case. The other three must still be applied, so loading cannot stop at
    // the first bad entry.
    platform_test::WriteFile(dir / "settings.json", R"({
        "webServer": "https://flapstrike.example/",
        "adsTestMode": "yes",
        "houseVideoSeconds": 8,
        "leaderboardID": "typo",
        "leaderboardId": "scores"
    })");
    LogCapture log;
    BuildSettings settings;
    EXPECT_FALSE(settings.LoadFile(dir / "settings.json"));
    EXPECT_EQ(settings.WebServer(), "https://flapstrike.example");
    EXPECT_FALSE(settings.AdsTestMode());  // a JSON string is not a switch
    // A whole JSON number is accepted for a setting held as a float.
    EXPECT_EQ(settings.HouseVideoSeconds(), 8.0f);
    EXPECT_EQ(settings.LeaderboardId(), "scores");
    EXPECT_EQ(log.Warnings(), 2);
    // The warning has to name the mistyped key, since it differs from the real one by a single
    // letter's case.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "leaderboardID"), 1);
}

}  // namespace
