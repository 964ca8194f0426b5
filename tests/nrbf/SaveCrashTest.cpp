#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>

#include "TestSupport.h"
#include "game/data/PlayerSaveFile.h"

namespace {

// Saves of different generations differ in every counter and in size, so a file torn between two of
// them, or cut short, cannot pass for either.
PlayerData Generation(int g) {
    PlayerData d = savetest::FreshStore();
    d._highScore_ = g;
    d._playerCoins_ = 3 * g;
    d._roundsPlayed = g;
    d._dailyRewardClaims = g % 6;
    d._language = std::string(static_cast<std::size_t>(g % 97), 'x');
    for (int i = 0; i < g % 5; ++i) d._purchasedSkinList_.emplace_back("ExtraSkin" + std::to_string(i), i % 2 == 0);
    return d;
}

TEST(SaveCrashSafety, AProcessKilledWhileSavingLeavesTheOldOrTheNewSave) {
    savetest::TempDir dir;
    const PlayerSaveFile file(dir / PlayerSaveFile::kFileName);
    ASSERT_TRUE(file.Save(Generation(0)).ok);

    std::mt19937 random(20240601);  // fixed: a failure can be replayed
    std::uniform_int_distribution<int> pause(0, 3000);
    int last = 0;
    for (int round = 0; round < 40; ++round) {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const int first = last + 1;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            for (int g = first;; ++g) {
                if (!file.Save(Generation(g)).ok) ::_exit(3);
                const char done = 1;
                if (::write(pipeFds[1], &done, 1) != 1) ::_exit(4);
            }
        }
        ::close(pipeFds[1]);
        // One finished save, so the next is under way, then a kill at a random point in it or after.
        char done = 0;
        ASSERT_EQ(::read(pipeFds[0], &done, 1), 1) << "the saving process stopped early";
        ::usleep(static_cast<useconds_t>(pause(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(pipeFds[0]);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the saving process failed on its own";

        const PlayerSaveFile::LoadResult loaded = file.Load();
        ASSERT_TRUE(loaded.ok()) << "round " << round << ": " << PlayerSaveFile::StatusName(loaded.status) << ": "
                                 << loaded.reason;
        const int g = loaded.data._highScore_;
        // The child reported generation `first` saved, so nothing older may come back.
        ASSERT_GE(g, first) << "round " << round << ": an older save came back";
        ASSERT_EQ(loaded.data, Generation(g)) << "round " << round << ": a mix of two saves";
        last = g;
    }

    // A killed process may leave its temporary file; the next successful save clears them away.
    ASSERT_TRUE(file.Save(Generation(last + 1)).ok);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{std::string(PlayerSaveFile::kFileName)});
}

}  // namespace
