// The player data store: its launch values, every saving rule, loading of good and bad files, the
// counters, the high-score events and the games service.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "GameSceneFixture.h"
#include "engine/base/Log.h"
#include "engine/base/Os.h"
#include "engine/ui/TextField.h"
#include "game/core/GameController_.h"
#include "game/core/StoredComponents_.h"
#include "game/data/DataController_.h"
#include "game/data/PlayerSaveFile.h"
#include "game/services/InGameNotice.h"
#include "platform/Services.h"
#include "platform/fakes/FakeAnalytics.h"
#include "platform/fakes/FakeGamesService.h"
#include "platform/fakes/FakeRemoteConfig.h"

namespace {

using D = DataController_;

// Runs the store's static functions without a scene, with its files in a folder of its own. The
// store's values are static and outlive a test, so they go back to their launch values both before
// and after each one. The members are built before the constructor's body runs, so the fake
// services are already in place at the first reset.
class DataStore : public ::testing::Test {
protected:
    DataStore() {
        static int counter = 0;
        // The process id keeps test programs running side by side apart, and the counter does the
        // same for tests within one process. A folder left by an earlier process with the same id
        // is cleared first.
        dir_ = std::filesystem::temp_directory_path() /
               ("flapstrike-store-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        // Must come before any load or save, so that both work in the temporary folder.
        engine::Os::SetDataDirectory(dir_);
        D::ResetToLaunchValues();
        // Capture starts after the reset, so tests that count warnings count just those raised in
        // their own body.
        engine::Log::ClearCaptured();
        engine::Log::StartCapture();
    }
    // The body runs before the members are destroyed, so the fake services are still there for the
    // last reset.
    ~DataStore() override {
        engine::Log::StopCapture();
        D::ResetToLaunchValues();
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path file() const { return dir_ / PlayerSaveFile::kFileName; }
    // Reads the file afresh, past the store's static values, so it shows what was really written
    // and not what is merely in memory.
    PlayerData OnDisk() const { return PlayerSaveFile(file()).Load().data; }
    // A relaunch: every static back to its program-start value, then the scene start's load.
    void Relaunch() {
        // Without the reset, a value that never reached the file would still stand in memory, and
        // the load would seem to have brought it back.
        D::ResetToLaunchValues();
        D::Load_();
    }

    std::filesystem::path dir_;
    platform::FakeAnalytics analytics;
    platform::FakeGamesService games;
    platform::FakeRemoteConfig remote;
    platform::BuildSettings settings;
    // Declared last on purpose: the function called here reads the settings and fakes above, which
    // must already be built. Destruction goes in reverse order, so the services go before the
    // fakes they point to.
    platform::ScopedServices services{[this] {
        settings.Set(platform::BuildSettings::kLeaderboardId, "best-scores");
        platform::ServiceSet s;
        s.settings = &settings;
        s.analytics = &analytics;
        s.games = &games;
        s.remoteConfig = &remote;
        return s;
    }()};
};

TEST_F(DataStore, AFirstLaunchWithoutAFileKeepsTheLaunchValues) {
    // With no file, the load sets the high score and the death counter back to 0 but leaves the
    // coins alone: 70 and 2 become 0, while 5 stays 5.
    D::_playerCoins_ = 5;  // a value from before the load stays
    D::_highScore_ = 70;
    D::_deathCounter_ = 2;
    D::Load_();
    EXPECT_EQ(D::_highScore_, 0);
    EXPECT_EQ(D::_deathCounter_, 0);
    EXPECT_EQ(D::_playerCoins_, 5);
    EXPECT_EQ(D::_selectedSkin_, "DefaultBirdSpriteSheet");
    EXPECT_EQ(D::_language, "english");
    EXPECT_EQ(D::_purchasedSkins_, StartingPurchasedSkinList());
    int y, mo, d, h, mi, s;
    std::int64_t fraction;
    D::_lastDailyRewardClaim.ToCivil(y, mo, d, h, mi, s, fraction);
    // The claim time starts at 1 January 2000, 01:01:01. The fraction is filled in by the call but
    // not compared.
    EXPECT_EQ(std::vector<int>({y, mo, d, h, mi, s}), std::vector<int>({2000, 1, 1, 1, 1, 1}));
    EXPECT_TRUE(D::_restartHome);
    EXPECT_EQ(D::_costForExtraLife, 10);
    // Loading must not create a file; the first one comes from a save.
    EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(DataStore, EveryPersistentValueComesBackAfterARelaunch) {
    // These plain assignments write nothing by themselves. The test never calls Save_, so it
    // relies on the setters further down to write the whole record, these values included.
    D::_highScore_ = 321;
    D::_deathCounter_ = 3;
    D::_playerCoins_ = 44;
    D::_increaseAdRateCounter_ = 6;
    D::_language = "english";  // the one language the game has
    D::_selectedSkin_ = "KingBirdSpriteSheet";
    D::_roundsPlayed = 12;
    D::_gamesSinceDoubleCoins = 1;
    D::SetUserPrivacyConsent_(true);
    D::SetIsMusicMuted_(true);
    D::SetHasTutPlayed_(true);
    D::AddSkinToPurchasedSkins_("NinjaBirdSpriteSheet");
    // The last setter before the relaunch: its own value can come back only if this call saves
    // too.
    D::SetDailyRewardClaims(3);
    D::_restartHome = false;  // not in the file
    Relaunch();
    EXPECT_EQ(D::_highScore_, 321);
    EXPECT_EQ(D::_deathCounter_, 3);
    EXPECT_EQ(D::_playerCoins_, 44);
    EXPECT_EQ(D::_increaseAdRateCounter_, 6);
    EXPECT_EQ(D::_language, "english");
    EXPECT_EQ(D::_selectedSkin_, "KingBirdSpriteSheet");
    EXPECT_EQ(D::_roundsPlayed, 12);
    EXPECT_EQ(D::_gamesSinceDoubleCoins, 1);
    EXPECT_TRUE(D::_userPrivacyConsent_);
    EXPECT_TRUE(D::_isMusicMuted_);
    // Never set here, so it shows that the music flag does not spill over into the sound effects
    // flag.
    EXPECT_FALSE(D::_isSFXMuted_);
    EXPECT_TRUE(D::_hasTutPlayed_);
    EXPECT_TRUE(D::IsSkinOwned("NinjaBirdSpriteSheet"));
    EXPECT_EQ(D::_dailyRewardClaims, 3);
    EXPECT_TRUE(D::_restartHome);
}

TEST_F(DataStore, ALifeBoughtWithTooFewCoinsLeavesZeroAndAnItemHasNoFloor) {
    D::_playerCoins_ = 7;
    // A life costs 10 at launch, so 7 - 10 would be -3; the store stops at 0 and saves that.
    D::PurchaseLifeWithCoins_();
    EXPECT_EQ(D::_playerCoins_, 0);
    EXPECT_EQ(OnDisk()._playerCoins_, 0);
    D::_playerCoins_ = 7;
    // The same sum for an item is not held at 0: 7 - 10 gives -3, in memory and in the file.
    D::PurchaseItemWithCoins_(10);
    EXPECT_EQ(D::_playerCoins_, -3);
    EXPECT_EQ(OnDisk()._playerCoins_, -3);
}

TEST_F(DataStore, RoundsPlayedCountUpTo51AndThenNeitherCountNorSave) {
    D::_roundsPlayed = 0;
    D::IncreaseRoundsPlayed();
    EXPECT_EQ(analytics.EventNames(), std::vector<std::string>({"RoundsPlayed1"}));
    // One step below the cap: the next call counts to 51 and saves it, but raises no event, as 51
    // is no milestone.
    D::_roundsPlayed = 50;
    analytics.ClearEvents();
    D::IncreaseRoundsPlayed();
    EXPECT_EQ(D::_roundsPlayed, 51);
    EXPECT_TRUE(analytics.EventNames().empty());
    EXPECT_EQ(OnDisk()._roundsPlayed, 51);
    // With the file gone, any save would make it appear again, so its absence afterwards proves
    // that the call at the cap wrote nothing.
    std::filesystem::remove(file());
    D::IncreaseRoundsPlayed();
    EXPECT_EQ(D::_roundsPlayed, 51);
    EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(DataStore, RoundsPlayedMilestonesRaiseTheirEvents) {
    // Goes from the launch value right up to the cap, so each milestone is passed once and an
    // event raised at any other count would show up in the list.
    for (int i = 0; i < 51; ++i) D::IncreaseRoundsPlayed();
    EXPECT_EQ(analytics.EventNames(),
              std::vector<std::string>({"RoundsPlayed1", "RoundsPlayed5", "RoundsPlayed10", "RoundsPlayed20",
                                        "RoundsPlayed30", "RoundsPlayed40", "RoundsPlayed50"}));
}

// One row of the table: the score before, the new score, and the threshold event expected beside
// the one for the new high score.
struct HighScoreCase {
    int old;
    int now;
    const char* second;  // the one threshold event, or nullptr
};

class HighScoreEvents : public DataStore, public ::testing::WithParamInterface<HighScoreCase> {};

TEST_P(HighScoreEvents, RecordTheNewScoreAndAtMostOneThreshold) {
    D::_highScore_ = GetParam().old;
    D::SetHighScore_(GetParam().now);
    EXPECT_EQ(D::_highScore_, GetParam().now);
    // The whole list is compared, so order counts as well: the new score with its value first,
    // then the threshold event without parameters.
    std::vector<platform::FakeAnalytics::Event> expected = {
        {"NewHighScore", {{"highScore", static_cast<std::int64_t>(GetParam().now)}}}};
    if (GetParam().second) expected.push_back({GetParam().second, {}});
    EXPECT_EQ(analytics.Events(), expected);
    EXPECT_FALSE(std::filesystem::exists(file()));  // saved later, after the tally
}

// A threshold event belongs to the step from old to new. 450 to 900 passes both 500 and 800 but
// reports just the higher one, while 850 to 900 and 150 to 190 cross nothing and report none.
INSTANTIATE_TEST_SUITE_P(Table, HighScoreEvents,
                         ::testing::Values(HighScoreCase{0, 150, "HighScoreLessThan200"}, HighScoreCase{850, 900, nullptr},
                                           HighScoreCase{450, 900, "HighScoreAbove800"},
                                           HighScoreCase{0, 300, "HighScoreAbove200"},
                                           HighScoreCase{150, 190, nullptr}, HighScoreCase{0, 600, "HighScoreAbove500"}));

TEST_F(DataStore, TheDeathCounterWrapsAtTheRemoteAdRate) {
    // The counter reaches the rate itself before it wraps: with 3 it goes 1, 2, 3 and then 0 on
    // the fourth call, so a full cycle is four calls long.
    remote.SetInt("InterstitialAdRate", 3);
    std::vector<int> counts;
    for (int i = 0; i < 6; ++i) {
        D::IncreaseDeathCounter_();
        counts.push_back(D::_deathCounter_);
    }
    EXPECT_EQ(counts, std::vector<int>({1, 2, 3, 0, 1, 2}));
}

TEST_F(DataStore, GamesSinceDoubleCoinsStopsAtTheRemoteValue) {
    // Below the limit the value is stored and the answer is false. At the limit, here 2, the
    // answer is true and the stored value starts again from 0.
    remote.SetInt("GamesPlayedForDoubleCoins", 2);
    EXPECT_FALSE(D::SetGamesSinceDoubleCoins(1));
    EXPECT_EQ(D::_gamesSinceDoubleCoins, 1);
    EXPECT_TRUE(D::SetGamesSinceDoubleCoins(2));
    EXPECT_EQ(D::_gamesSinceDoubleCoins, 0);
}

// The skin and the language name asset files: a save's name that is none the game has (a path, a
// skin of another version, control bytes) goes back to the default with one warning, escaped.
TEST_F(DataStore, ASkinOrLanguageTheGameDoesNotHaveFallsBackToTheDefaultWithOneWarning) {
    // Each row gives the two names put in the save, the skin expected after loading, and the piece
    // of text the warning must contain, with control bytes written as escapes.
    const struct {
        const char* skin;
        const char* language;
        const char* worn;
        const char* warned;
    } cases[] = {
        {"../../../x", "english", "DefaultBirdSpriteSheet", "the skin \"../../../x\""},
        {"SpaceBirdSpriteSheet", "../Title", "DefaultBirdSpriteSheet",
         "the skin \"SpaceBirdSpriteSheet\" and the language \"../Title\""},
        {"KingBirdSpriteSheet", "\x1b]0;owned\x07", "KingBirdSpriteSheet", "the language \"\\u001b]0;owned\\u0007\""},
        {"", "", "DefaultBirdSpriteSheet", "the skin \"\" and the language \"\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.warned);
        PlayerData d;
        d._purchasedSkinList_ = StartingPurchasedSkinList();
        d._selectedSkin_ = c.skin;
        d._language = c.language;
        // Written through the file class directly, so the bad names reach the disk without passing
        // through the store.
        ASSERT_TRUE(PlayerSaveFile(file()).Save(d).ok);
        D::ResetToLaunchValues();
        engine::Log::ClearCaptured();
        D::Load_();
        D::Load_();  // the next scene's load says nothing more
        EXPECT_EQ(D::_selectedSkin_, c.worn);
        EXPECT_EQ(D::_language, "english");
        // Two bad names still share one line, and the second load must not repeat it.
        EXPECT_EQ(engine::Log::CountCaptured(engine::LogLevel::Warning, "which the game does not have"), 1);
        EXPECT_EQ(engine::Log::CountCaptured(engine::LogLevel::Warning, c.warned), 1);
        // A raw escape byte in the log could steer the terminal that shows it, so the name must
        // appear in its escaped form.
        for (const engine::LogLine& line : engine::Log::Captured()) EXPECT_EQ(line.text.find('\x1b'), std::string::npos);
    }
}

TEST_F(DataStore, ASkinMapWithAKeyMissingOrExtraMergesIntoTheCurrentOwnership) {
    PlayerData d;
    d._purchasedSkinList_ = StartingPurchasedSkinList();
    // The save knows nothing of this skin, so the load has no answer for it and must keep what
    // memory says.
    std::erase_if(d._purchasedSkinList_, [](const auto& e) { return e.first == "KingBirdSpriteSheet"; });
    for (auto& e : d._purchasedSkinList_) {
        if (e.first == "SirBirdSpriteSheet") e.second = true;
    }
    d._purchasedSkinList_.emplace_back("SpaceBirdSpriteSheet", true);
    d._selectedSkin_ = "SirBirdSpriteSheet";
    d._language = "english";
    ASSERT_TRUE(PlayerSaveFile(file()).Save(d).ok);
    // Ownership in memory is set up apart from the save, so that the two disagree and the merge
    // can be seen.
    D::_purchasedSkins_ = StartingPurchasedSkinList();
    for (auto& e : D::_purchasedSkins_) {
        if (e.first == "KingBirdSpriteSheet") e.second = false;
    }
    D::Load_();
    EXPECT_FALSE(D::IsSkinOwned("KingBirdSpriteSheet"));  // kept as it was
    EXPECT_TRUE(D::IsSkinOwned("SirBirdSpriteSheet"));
    // The skin missing from the save keeps its entry and the extra one is added at the end, so the
    // list is one longer than the starting list. An unknown skin thus stays recorded as owned,
    // although it could not be worn.
    ASSERT_EQ(D::_purchasedSkins_.size(), 15u);
    EXPECT_EQ(D::_purchasedSkins_.back(), std::make_pair(std::string("SpaceBirdSpriteSheet"), true));
}

// Binary mode keeps the bytes as they are, which the comparisons with damaged files need. A file
// that cannot be opened gives an empty string.
std::string Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::filesystem::path> DamagedCopies(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> copies;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().filename().string().starts_with("playerInfo.dat.damaged-")) copies.push_back(entry.path());
    }
    // A folder is listed in no particular order, so the paths are sorted to give the same result
    // on each run.
    std::sort(copies.begin(), copies.end());
    return copies;
}

TEST_F(DataStore, ADamagedSaveIsKeptAsideWithOneWarningAndTheNextSaveGoesBesideIt) {
    D::_playerCoins_ = 30;
    D::Save_();
    const std::string good = Bytes(file());
    // Makes sure there is a real record to cut, so that half of it is a broken save and not next
    // to nothing.
    ASSERT_GT(good.size(), 100u);
    std::string noise(700, '\0');
    // A fixed seed gives the same 700 bytes on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (char& c : noise) c = static_cast<char>(random());
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"cut in the middle of the record", good.substr(0, good.size() / 2)},
        {"empty", ""},
        {"random bytes", noise},
        {"another program's file", "{\"coins\": 999}"},
    };
    for (const Case& c : cases) {
        // Each case starts with an empty folder; otherwise copies from the case before would be
        // counted as well.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before the load reads it.
        std::ofstream(file(), std::ios::binary) << c.bytes;
        // Unlike a missing file, a damaged one leaves the high score alone too: 8 must still be 8
        // after the load.
        D::_playerCoins_ = 9;
        D::_highScore_ = 8;
        engine::Log::ClearCaptured();
        D::Load_();
        EXPECT_EQ(D::_playerCoins_, 9) << c.what;
        EXPECT_EQ(D::_highScore_, 8) << c.what;

        const std::vector<std::filesystem::path> copies = DamagedCopies(dir_);
        ASSERT_EQ(copies.size(), 1u) << c.what;
        EXPECT_EQ(Bytes(copies[0]), c.bytes) << c.what;
        EXPECT_FALSE(std::filesystem::exists(file())) << c.what;
        // One warning, naming the copy.
        ASSERT_EQ(engine::Log::Captured().size(), 1u) << c.what;
        EXPECT_EQ(engine::Log::CountCaptured(engine::LogLevel::Warning, copies[0].string()), 1) << c.what;

        // The player's next save goes beside the copy and loads; the copy is untouched.
        D::AddCoins_(1);
        EXPECT_EQ(OnDisk()._playerCoins_, 10) << c.what;
        EXPECT_EQ(Bytes(copies[0]), c.bytes) << c.what;
    }
}

// A save the game may not read may still be a healthy one: it is not called damaged, stays where it
// is, and nothing is written over it while it cannot be read; once it can, it loads and saving goes on.
TEST_F(DataStore, ASaveThatCannotBeReadIsLeftInPlaceAndTheGamePlaysWithoutSaving) {
    // Three things that can stand at the save's path and refuse a plain read: a folder, a named
    // pipe, and a regular file without read permission.
    enum class Block { Folder, Pipe, NoPermission };
    for (const Block block : {Block::Folder, Block::Pipe, Block::NoPermission}) {
        SCOPED_TRACE(static_cast<int>(block));
        // The superuser reads whatever the permissions say.
        if (block == Block::NoPermission && ::geteuid() == 0) continue;
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        // Each way of blocking is a launch of its own; the single warning expected below is
        // counted afresh for each.
        D::ResetToLaunchValues();
        PlayerData healthy;
        healthy._playerCoins_ = 77;
        healthy._purchasedSkinList_ = StartingPurchasedSkinList();
        healthy._selectedSkin_ = "DefaultBirdSpriteSheet";
        healthy._language = "english";
        if (block == Block::Folder) std::filesystem::create_directories(file() / "inside");
        if (block == Block::Pipe) {
            // Opening a pipe for reading normally waits until somebody writes to it, so a load
            // that simply opened the path would hang here.
            ASSERT_EQ(::mkfifo(file().c_str(), 0644), 0);
        }
        if (block == Block::NoPermission) {
            ASSERT_TRUE(PlayerSaveFile(file()).Save(healthy).ok);
            // A file's own permissions do not stop it from being renamed or replaced, as that
            // depends on the folder. The save could therefore still be overwritten, and the 77
            // read back later shows that it was not.
            std::filesystem::permissions(file(), std::filesystem::perms::none);
        }
        engine::Log::ClearCaptured();
        D::Load_();
        // 5 plus 1 gives the 6 expected below, so play goes on in memory and the second load does
        // not disturb it.
        D::_playerCoins_ = 5;
        D::AddCoins_(1);
        D::Load_();  // the next scene's load says nothing more
        D::Save_();
        EXPECT_TRUE(DamagedCopies(dir_).empty()) << "not moved aside as damaged";
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(file())));
        EXPECT_EQ(engine::Log::CountCaptured(engine::LogLevel::Warning, "cannot be read"), 1);
        EXPECT_EQ(engine::Log::CountCaptured(engine::LogLevel::Warning, "plays on without saving"), 1);
        EXPECT_EQ(D::_playerCoins_, 6);
        if (block == Block::NoPermission) {
            std::filesystem::permissions(file(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
            EXPECT_EQ(OnDisk()._playerCoins_, 77) << "the healthy save is untouched";
            // A load that succeeds replaces the 6 in memory with the saved 77 and lets saving
            // start again, so the next coin puts 78 on disk.
            D::Load_();
            EXPECT_EQ(D::_playerCoins_, 77);
            D::AddCoins_(1);
            EXPECT_EQ(OnDisk()._playerCoins_, 78) << "readable again, it is saved again";
        }
    }
}

// A save killed in the middle of its write leaves its temporary file; the next launch removes it
// rather than leaving it until the next save, and a running writer's own is left alone.
TEST_F(DataStore, TheTemporaryFileOfAKilledSaveIsRemovedAtStart) {
    // The first number in the name is the writer's process id. This one lies far above the ids a
    // system hands out, so no running process has it.
    const std::filesystem::path dead = dir_ / "playerInfo.dat.tmp-2147483646-3";
    // The parent process is running while the test does, so its id stands for a writer still at
    // work.
    const std::filesystem::path live = dir_ / ("playerInfo.dat.tmp-" + std::to_string(::getppid()) + "-0");
    std::ofstream(dead) << "half a save";
    std::ofstream(live) << "being written";
    D::Load_();
    EXPECT_FALSE(std::filesystem::exists(dead));
    EXPECT_TRUE(std::filesystem::exists(live));
}

TEST_F(DataStore, SixDamagedLaunchesKeepTheNewestFiveCopies) {
    for (int launch = 1; launch <= 6; ++launch) {
        // The launch number goes into the bytes, so the copies that remain can be told apart by
        // their content. Each relaunch moves the file aside, which frees the path for the next
        // round.
        std::ofstream(file(), std::ios::binary) << "damaged at launch " << launch;
        Relaunch();
    }
    std::vector<std::string> kept;
    for (const std::filesystem::path& copy : DamagedCopies(dir_)) kept.push_back(Bytes(copy));
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"damaged at launch 2", "damaged at launch 3", "damaged at launch 4",
                                              "damaged at launch 5", "damaged at launch 6"}));
}

TEST_F(DataStore, AFailedSaveKeepsTheValuesWithOneWarningAndTheNextSaveWritesThem) {
    D::_playerCoins_ = 12;
    // Something that is not a file where the save goes: the rename onto it fails, even for root.
    std::filesystem::create_directories(file() / "in-the-way");
    D::_playerCoins_ = 20;
    D::Save_();
    EXPECT_EQ(engine::Log::CountCaptured(engine::LogLevel::Warning, "could not be saved"), 1);
    EXPECT_EQ(D::_playerCoins_, 20);
    // The folder has to go with what is inside it before a file can take its place. The next save
    // then writes the 20 still held in memory.
    std::filesystem::remove_all(file());
    D::Save_();
    EXPECT_EQ(OnDisk()._playerCoins_, 20);
}

TEST_F(DataStore, SignInStoresTheAnswerAndTheLeaderboardGetsA64BitScore) {
    // Sets the answer the fake will give. It arrives at the next poll and not inside the call, so
    // the flag is checked on both sides of the poll.
    games.ScriptSignIn(true);
    D::SignInGoogle_(false);
    EXPECT_FALSE(D::_signedInGoogle);  // the answer comes with the next poll
    platform::Services::Poll();
    EXPECT_TRUE(D::_signedInGoogle);
    // A refusal must also clear the flag left by the earlier success.
    games.ScriptSignIn(false);
    D::SignInGoogle_(true);
    platform::Services::Poll();
    EXPECT_FALSE(D::_signedInGoogle);
    EXPECT_EQ(games.SignIns(), std::vector<bool>({false, true}));
    // The board's name comes from the build settings filled in by the fixture, and the score must
    // arrive unchanged.
    D::PostToLeaderboard_(2'000'000'000);
    ASSERT_EQ(games.ScorePosts().size(), 1u);
    EXPECT_EQ(games.ScorePosts()[0].leaderboardId, "best-scores");
    EXPECT_EQ(games.ScorePosts()[0].score, 2'000'000'000);
}

// The store inside the game scene: the round-running flag, the counter text and the one instance.
class DataStoreInScene : public GameSceneFixture {
protected:
    PlayerData OnDisk() { return PlayerSaveFile(data_ / PlayerSaveFile::kFileName).Load().data; }
};

TEST_F(DataStoreInScene, CoinsDuringARoundWaitForTheRoundEndToBeSaved) {
    PlayerPastFirstLaunch(3);
    Launch();
    Frames(2);
    StoredComponents_::GameController_->StartGame_();
    Tap(kWidth * 0.75f, kHeight * 0.6f);
    // The rule under test depends on this flag; without a running round the coin would be saved at
    // once and the checks below would mean nothing.
    ASSERT_TRUE(StoredComponents_::GameController_->_gameStarted_);
    D::AddCoins_(1);
    EXPECT_EQ(D::_playerCoins_, 4);
    EXPECT_EQ(StoredComponents_::CoinCountText_->text(), "4");
    // Memory and the counter on screen already say 4 while the file still holds the 3 from before
    // the round.
    EXPECT_EQ(OnDisk()._playerCoins_, 3);
    StoredComponents_::GameController_->GameOver_();
    // 3 plus the coin from the round plus this one makes 5, so the coin held back earlier reaches
    // the file as well.
    D::AddCoins_(1);
    EXPECT_EQ(OnDisk()._playerCoins_, 5);
}

TEST_F(DataStoreInScene, TheFirstInstanceSignsInOncePerLaunchAndLaterCopiesGo) {
    Launch();
    Frames(2);
    // Kept to compare after the restart: the same object must still be the store's instance.
    DataController_* first = D::_dataController_;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->object().isSurvivor());
    EXPECT_EQ(games.SignIns(), std::vector<bool>({false}));  // no round played yet: not silent
    // The restarted scene brings a store component of its own. It must remove itself, which leaves
    // one in the world and no second sign-in.
    StoredComponents_::GameController_->RestartGame_();
    Seconds(1.2f);
    Frames(2);
    EXPECT_EQ(D::_dataController_, first);
    EXPECT_EQ(run().world().FindComponents<DataController_>().size(), 1u);
    EXPECT_EQ(games.SignIns().size(), 1u);
    EXPECT_TRUE(D::_signedInGoogle);
}

TEST_F(DataStoreInScene, APlayerWhoHasPlayedSignsInSilently) {
    PlayerData d;
    // Any count above 0 marks a player who has played before, and the first sign-in is then made
    // silently. The file must be there before the launch, as the sign-in happens during it.
    d._roundsPlayed = 4;
    d._purchasedSkinList_ = StartingPurchasedSkinList();
    d._lastDailyRewardClaim = D::InitialDailyRewardClaim();
    ASSERT_TRUE(PlayerSaveFile(data_ / PlayerSaveFile::kFileName).Save(d).ok);
    Launch();
    Frames(2);
    EXPECT_EQ(games.SignIns(), std::vector<bool>({true}));
}

// A save that cannot be written is told to the player once, in a few words, and the values are
// written at the first save that can be.
TEST_F(DataStoreInScene, ASaveThatCannotBeWrittenIsToldOnceAndTriedAgainAtTheNextSave) {
    PlayerPastFirstLaunch(3);
    Launch();
    Frames(2);
    // Makes sure the notice found later comes from the failed save and not from the launch.
    ASSERT_EQ(InGameNotice::Current(), nullptr);
    const std::filesystem::path save = data_ / PlayerSaveFile::kFileName;
    // The file must go first, since a folder cannot be created where a regular file stands.
    std::filesystem::remove(save);
    // Something that is not a file where the save goes: the rename onto it fails, even for root.
    std::filesystem::create_directories(save / "in-the-way");
    D::AddCoins_(1);
    ASSERT_NE(InGameNotice::Current(), nullptr);
    // The part after the colon is the system's own text for the error, here from renaming a file
    // onto a folder.
    EXPECT_EQ(InGameNotice::Current()->text(), "Progress can't be saved: Is a directory");
    Frames(1);
    // A second failure while the notice is up must not keep it on screen past its time.
    D::AddCoins_(1);
    Seconds(InGameNotice::kSeconds + 0.5f);
    EXPECT_EQ(InGameNotice::Current(), nullptr) << "the notice goes by itself";
    D::AddCoins_(1);
    Frames(1);
    EXPECT_EQ(InGameNotice::Current(), nullptr) << "told once, not at every save";
    std::filesystem::remove_all(save);
    D::AddCoins_(1);
    // The launch's 3 plus four coins makes 7: the three whose saves failed were kept in memory and
    // written with the last one.
    EXPECT_EQ(OnDisk()._playerCoins_, 7);
}

// One the game may not read is left alone for the whole launch, and the player hears why.
TEST_F(DataStoreInScene, ASaveThatCannotBeReadIsToldAtLaunch) {
    // Put in place before the launch, so the very first load meets a folder where the save should
    // be.
    std::filesystem::create_directories(data_ / PlayerSaveFile::kFileName / "in-the-way");
    Launch();
    Frames(2);
    ASSERT_NE(InGameNotice::Current(), nullptr);
    EXPECT_EQ(InGameNotice::Current()->text(), "Progress can't be saved: the save file can't be read");
    D::AddCoins_(1);
    // The inner folder is still there after a coin was added, so the path was neither moved aside
    // nor replaced.
    EXPECT_TRUE(std::filesystem::is_directory(data_ / PlayerSaveFile::kFileName / "in-the-way"));
}

}  // namespace
