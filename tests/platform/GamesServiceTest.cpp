/*
 * Checks the games service that keeps leaderboards in a file on the device, and the scripted fake
 * that stands in for it. Requests are queued and their callbacks run at the next Poll, so the
 * helpers SignIn and Show pair each request with a Poll. Scores are kept and boards shown only
 * once the player is signed in. Building a second service on the same directory plays the part of
 * a new launch, and damaged files must be moved aside rather than lost.
 */
#include "platform/LocalGamesService.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/fakes/FakeGamesService.h"

namespace {

using platform::LeaderboardEntry;
using platform::LeaderboardResult;
using platform::LocalGamesService;
using platform_test::LogCapture;
using platform_test::TempDir;

// The sign-in takes effect at Poll, so without that call the scores a test reports next would not
// be posted. The null callback means that nobody wants the answer.
void SignIn(platform::GamesService& games) {
    games.SignIn(true, nullptr);
    games.Poll();
}

// The callback writes to a local variable, so this suits services that answer within the one Poll
// made here. If no answer comes, the caller gets a default-made result.
LeaderboardResult Show(platform::GamesService& games, const std::string& id) {
    LeaderboardResult shown;
    games.ShowLeaderboard(id, [&](const LeaderboardResult& r) { shown = r; });
    games.Poll();
    return shown;
}

TEST(LocalGamesServiceTest, SignInIsAnsweredAtTheNextPoll) {
    TempDir dir;
    LocalGamesService games(dir.Path(), "Ada");
    std::vector<bool> answers;
    games.SignIn(false, [&](bool ok) { answers.push_back(ok); });
    EXPECT_TRUE(answers.empty());
    EXPECT_FALSE(games.IsSignedIn());
    games.Poll();
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_TRUE(games.IsSignedIn());
}

TEST(LocalGamesServiceTest, KeepsTheBestScorePerLeaderboardAcrossLaunches) {
    TempDir dir;
    {
        LogCapture log;
        LocalGamesService games(dir.Path(), "Ada");
        games.ReportScore("high", 900);  // not signed in yet: not posted
        EXPECT_FALSE(std::filesystem::exists(games.File()));
        SignIn(games);
        // 812 must win: the lower 500 does not replace it and the repeated 812 adds no second
        // entry. The 900 reported before sign-in would show up as the best score had it been kept.
        for (std::int64_t score : {300, 812, 500, 812}) games.ReportScore("high", score);
        games.ReportScore("other", 5);
        games.ReportScore("", 10'000);
        EXPECT_EQ(log.Warnings(), 1);
    }
    LocalGamesService games(dir.Path(), "Ada");
    SignIn(games);
    EXPECT_EQ(Show(games, "high").entries, (std::vector<LeaderboardEntry>{{1, "Ada", 812, true}}));
    EXPECT_EQ(Show(games, "other").entries, (std::vector<LeaderboardEntry>{{1, "Ada", 5, true}}));
    LeaderboardResult none = Show(games, "never-posted");
    // A leaderboard without scores is a successful, empty answer, not a failure.
    EXPECT_TRUE(none.ok);
    EXPECT_TRUE(none.entries.empty());
}

TEST(LocalGamesServiceTest, EntriesComeBestFirstWithSharedRanksForTies) {
    TempDir dir;
    platform_test::WriteFile(dir / LocalGamesService::kFileName, R"({"version": 1, "leaderboards": {"high": [
        {"player": "Bo", "score": 120}, {"player": "Ada", "score": 450},
        {"player": "Cy", "score": 450}, {"player": "Di", "score": -3}]}})");
    LocalGamesService games(dir.Path(), "Cy");
    EXPECT_FALSE(Show(games, "high").ok);  // the screen needs a signed-in player
    SignIn(games);
    LeaderboardResult shown = Show(games, "high");
    ASSERT_TRUE(shown.ok);
    // A rank is one more than the number of better scores: both 450s share rank 1, 120 has two
    // above it and gets 3, and -3 gets 4. The last field marks the signed-in player, Cy.
    EXPECT_EQ(shown.entries, (std::vector<LeaderboardEntry>{
                                 {1, "Ada", 450, false}, {1, "Cy", 450, true}, {3, "Bo", 120, false}, {4, "Di", -3, false}}));
}

// The copies a damaged file left beside `file`, oldest first, with their contents.
std::vector<std::string> DamagedCopies(const std::filesystem::path& file) {
    std::vector<std::filesystem::path> copies;
    const std::string prefix = file.filename().string() + ".damaged-";
    for (const auto& e : std::filesystem::directory_iterator(file.parent_path())) {
        if (e.path().filename().string().rfind(prefix, 0) == 0) copies.push_back(e.path());
    }
    // The names go on with the time of the move, so sorting by name sorts by age. Copies made
    // within the same second differ by a short tie number, which still sorts correctly as text
    // while it has one digit.
    std::sort(copies.begin(), copies.end());
    std::vector<std::string> contents;
    for (const auto& p : copies) contents.push_back(platform_test::ReadFile(p));
    return contents;
}

TEST(LocalGamesServiceTest, ADamagedFileIsSetAsideNotOverwritten) {
    // Three kinds of damage: JSON that breaks off, valid JSON whose root is not an object, and an
    // entry with a number for its player and no score.
    const char* damaged[] = {"{\"leaderboards\": {\"high\": [", "[]", R"({"leaderboards": {"high": [{"player": 1}]}})"};
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        TempDir dir;
        platform_test::WriteFile(dir / LocalGamesService::kFileName, text);
        LogCapture log;
        LocalGamesService games(dir.Path(), "Ada");
        // Checked before sign-in, so the file is read and found damaged while the service is being
        // built.
        EXPECT_EQ(log.Warnings(), 1);
        SignIn(games);
        games.ReportScore("high", 42);
        EXPECT_EQ(Show(games, "high").entries, (std::vector<LeaderboardEntry>{{1, "Ada", 42, true}}));
        // Exactly one copy, holding the original text unchanged, although a new score has since
        // been saved under the usual name.
        EXPECT_EQ(DamagedCopies(dir / LocalGamesService::kFileName), std::vector<std::string>{text});
    }
}

TEST(LocalGamesServiceTest, DamagedFilesKeepTheNewestFiveCopiesEach) {
    // Each launch finds both files damaged again: every one is kept apart from the last, up to five.
    // The player file is read only on the way to the server; nothing listens at this address.
    TempDir dir;
    const std::filesystem::path boards = dir / LocalGamesService::kFileName;
    const std::filesystem::path player = dir / LocalGamesService::kPlayerFileName;
    platform::HttpClient http;
    for (int launch = 1; launch <= 7; ++launch) {
        // An array that never closes is not valid JSON, while the player text below does parse but
        // holds a number as its id. The launch number in each tells the copies apart later.
        platform_test::WriteFile(boards, "[" + std::to_string(launch));
        platform_test::WriteFile(player, "{\"id\": " + std::to_string(launch) + "}");
        LogCapture log;
        LocalGamesService games(dir.Path(), "Ada", "http://127.0.0.1:9", &http);
        SignIn(games);
        // Reporting a score with a server configured is what leads the service to read the player
        // file, so the second warning depends on it.
        games.ReportScore("high", launch);
        EXPECT_EQ(log.Count(engine::LogLevel::Warning, "is damaged"), 2);
    }
    const std::vector<std::string> boardCopies = DamagedCopies(boards);
    const std::vector<std::string> playerCopies = DamagedCopies(player);
    ASSERT_EQ(boardCopies.size(), 5u);
    ASSERT_EQ(playerCopies.size(), 5u);
    EXPECT_EQ(boardCopies.back(), "[7");
    EXPECT_EQ(playerCopies.back(), "{\"id\": 7}");
    // Seven launches with room for five copies leave those of launches 3 to 7.
    EXPECT_EQ(boardCopies.front(), "[3");
}

TEST(FakeGamesServiceTest, ScriptsAnswersAndRecordsCalls) {
    platform::FakeGamesService fake;
    // One scripted refusal serves both sign-ins below, and a single Poll answers the two of them.
    fake.ScriptSignIn(false);
    std::vector<bool> answers;
    fake.SignIn(true, [&](bool ok) { answers.push_back(ok); });
    fake.SignIn(false, [&](bool ok) { answers.push_back(ok); });
    EXPECT_TRUE(answers.empty());
    fake.Poll();
    EXPECT_EQ(answers, (std::vector<bool>{false, false}));
    EXPECT_EQ(fake.SignIns(), (std::vector<bool>{true, false}));
    EXPECT_FALSE(fake.IsSignedIn());
    fake.ReportScore("high", 512);
    fake.SetSignedIn(true);
    fake.ReportScore("high", 600);
    using Post = platform::FakeGamesService::ScorePost;
    // The fake records a score even when signed out and notes the sign-in state at the time of the
    // call, so a test can see posts that came too early.
    EXPECT_EQ(fake.ScorePosts(), (std::vector<Post>{{"high", 512, false}, {"high", 600, true}}));
    fake.ScriptLeaderboard({true, "", {{1, "Ada", 600, true}}, ""});
    EXPECT_EQ(Show(fake, "high").entries.size(), 1u);
    EXPECT_EQ(fake.LeaderboardShows(), std::vector<std::string>{"high"});
}

}  // namespace
