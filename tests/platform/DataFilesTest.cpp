// The file helpers every service and the save go through: atomic replacement that survives a kill at
// any moment, temporaries of dead writers cleared away, failures that leave the old file, and damaged
// files moved aside with only the newest copies kept.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/DataFiles.h"

namespace {

using platform_test::ReadFile;
using platform_test::TempDir;

std::set<std::string> Names(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// Contents of different generations differ in their text and in their size, so a file torn between
// two of them, or cut short, cannot pass for either.
std::string Generation(int g) {
    const std::string head = "generation " + std::to_string(g) + "\n";
    return head + std::string(static_cast<std::size_t>((g * 7919) % 6000), static_cast<char>('a' + g % 26)) + head;
}

int GenerationOf(const std::string& text) {
    const std::size_t end = text.find('\n');
    if (!text.starts_with("generation ") || end == std::string::npos) return -1;
    const int g = std::stoi(text.substr(11, end - 11));
    return text == Generation(g) ? g : -1;
}

// A process id that no process has: a child that has already been waited for.
pid_t DeadProcessId() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST(AtomicWrite, AWriterKilledAtARandomPointLeavesTheOldOrTheNewFileWhole) {
    TempDir dir;
    const std::filesystem::path file = dir / "playerInfo.dat";
    std::string error;
    ASSERT_TRUE(platform::WriteFileAtomically(file, Generation(0), error)) << error;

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
                std::string why;
                if (!platform::WriteFileAtomically(file, Generation(g), why)) ::_exit(3);
                const char done = 1;
                if (::write(pipeFds[1], &done, 1) != 1) ::_exit(4);
            }
        }
        ::close(pipeFds[1]);
        // One finished write, so the next is under way, then a kill at a random point in it or after.
        char done = 0;
        ASSERT_EQ(::read(pipeFds[0], &done, 1), 1) << "the writing process stopped early";
        ::usleep(static_cast<useconds_t>(pause(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(pipeFds[0]);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writing process failed on its own";

        const int g = GenerationOf(ReadFile(file));
        ASSERT_GE(g, 0) << "round " << round << ": a torn or mixed file";
        // The child reported generation `first` written, so nothing older may come back.
        ASSERT_GE(g, first) << "round " << round << ": an older file came back";
        last = g;
    }

    // Killed writers may leave temporaries; the next write clears them away.
    ASSERT_TRUE(platform::WriteFileAtomically(file, Generation(last + 1), error)) << error;
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"playerInfo.dat"});
}

TEST(AtomicWrite, OnlyTemporariesOfWritersThatAreGoneAreCleared) {
    TempDir dir;
    const std::string dead = std::to_string(DeadProcessId());
    const std::string alive = std::to_string(::getppid());
    const std::string mine = std::to_string(::getpid());
    const std::set<std::string> kept = {
        "save.json.tmp-" + alive + "-4",  // another running writer's file in flight
        "save.json.tmp-" + mine + "-999999",  // another thread of ours
        "save.json.tmp-" + dead + "-x",       // not a name the writer makes
        "save.json.tmp-notanid",
        "other.json.tmp-" + dead + "-1",  // another file's, cleared when that file is written
        "save.json.damaged-20240101-000000",
    };
    for (const std::string& name : kept) platform_test::WriteFile(dir / name, "x");
    platform_test::WriteFile(dir / ("save.json.tmp-" + dead + "-17"), "half");
    platform_test::WriteFile(dir / ("save.json.tmp-" + dead), "from a writer that used no sequence number");

    std::string error;
    ASSERT_TRUE(platform::WriteFileAtomically(dir / "save.json", std::string("{}"), error)) << error;
    std::set<std::string> expected = kept;
    expected.insert("save.json");
    EXPECT_EQ(Names(dir.Path()), expected);
    EXPECT_EQ(ReadFile(dir / "save.json"), "{}");
}

TEST(AtomicWrite, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path& file)> prepare;  // makes the write fail
        bool inChildWithFileSizeLimit;
        const char* reasonMentions;
    };
    const Case cases[] = {
        // A folder in the way: the rename onto it fails, even for root.
        {"the target is a folder", [](const std::filesystem::path& f) { std::filesystem::create_directories(f / "x"); },
         false, "cannot replace"},
        // A file-size limit below the contents' size stands in for a full disk: write() fails part way.
        {"the disk fills up halfway", [](const std::filesystem::path&) {}, true, "cannot write"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::filesystem::path file = dir / "data.json";
        std::string error;
        if (!c.inChildWithFileSizeLimit) {
            c.prepare(file);
            EXPECT_FALSE(platform::WriteFileAtomically(file, Generation(5), error)) << c.what;
            EXPECT_NE(error.find(c.reasonMentions), std::string::npos) << c.what << ": " << error;
            EXPECT_TRUE(std::filesystem::is_directory(file / "x")) << c.what;
        } else {
            ASSERT_TRUE(platform::WriteFileAtomically(file, Generation(1), error)) << error;
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{200, 200};
                ::setrlimit(RLIMIT_FSIZE, &limit);
                std::string why;
                const bool failed = !platform::WriteFileAtomically(file, Generation(5), why);
                ::_exit(failed && why.find(c.reasonMentions) != std::string::npos ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0) << c.what << ": the failure was not reported as " << c.reasonMentions;
            EXPECT_EQ(ReadFile(file), Generation(1)) << c.what;
        }
        EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"data.json"}) << c.what << ": a temporary file was left";
    }
}

TEST(AtomicWrite, TheFolderIsMadeWhenMissingAndAFileInItsWayIsAnError) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(platform::WriteFileAtomically(dir / "a" / "b" / "c.txt", std::string("made"), error)) << error;
    EXPECT_EQ(ReadFile(dir / "a" / "b" / "c.txt"), "made");

    platform_test::WriteFile(dir / "plain", "not a folder");
    EXPECT_FALSE(platform::WriteFileAtomically(dir / "plain" / "c.txt", std::string("x"), error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadFile(dir / "plain"), "not a folder");
}

std::chrono::system_clock::time_point At(int year, int month, int day, int hour, int minute, int second) {
    using namespace std::chrono;
    return sys_days(std::chrono::year(year) / month / day) + hours(hour) + minutes(minute) + seconds(second);
}

TEST(MoveAside, TheCopyIsNamedByTheTimeAndOnlyTheNewestAreKept) {
    TempDir dir;
    const std::filesystem::path file = dir / "playerInfo.dat";
    // Unrelated names that look alike stay whatever happens.
    for (const char* name : {"playerInfo.dat.damaged", "playerInfo.dat.damaged-yesterday", "playerInfo.dat.damaged-20240101-00000"}) {
        platform_test::WriteFile(dir / name, "not a copy");
    }
    struct Move {
        std::chrono::system_clock::time_point when;
        const char* copyName;
    };
    // Eight moves, three in one second (ties count up; -10 must rank above -9, not below -2) and one
    // in an earlier second than the last.
    const std::vector<Move> moves = {
        {At(2024, 3, 1, 10, 15, 0), "playerInfo.dat.damaged-20240301-101500"},
        {At(2024, 3, 1, 10, 15, 0), "playerInfo.dat.damaged-20240301-101500-2"},
        {At(2024, 12, 31, 23, 59, 59), "playerInfo.dat.damaged-20241231-235959"},
        {At(2024, 3, 1, 10, 15, 0), "playerInfo.dat.damaged-20240301-101500-3"},
        {At(2025, 1, 1, 0, 0, 0), "playerInfo.dat.damaged-20250101-000000"},
        {At(2025, 1, 1, 0, 0, 1), "playerInfo.dat.damaged-20250101-000001"},
        {At(2025, 1, 2, 0, 0, 0), "playerInfo.dat.damaged-20250102-000000"},
        {At(2025, 1, 2, 0, 0, 0), "playerInfo.dat.damaged-20250102-000000-2"},
    };
    for (std::size_t i = 0; i < moves.size(); ++i) {
        platform_test::WriteFile(file, "damaged " + std::to_string(i));
        const platform::MovedAside moved = platform::MoveAside(file, "damaged", 5, moves[i].when);
        ASSERT_TRUE(moved.ok) << i << ": " << moved.error;
        EXPECT_EQ(moved.copy, dir / moves[i].copyName) << i;
        EXPECT_FALSE(std::filesystem::exists(file)) << i;
        EXPECT_EQ(ReadFile(moved.copy), "damaged " + std::to_string(i)) << i;
    }
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{
                                     "playerInfo.dat.damaged", "playerInfo.dat.damaged-yesterday",
                                     "playerInfo.dat.damaged-20240101-00000",
                                     "playerInfo.dat.damaged-20241231-235959",
                                     "playerInfo.dat.damaged-20250101-000000", "playerInfo.dat.damaged-20250101-000001",
                                     "playerInfo.dat.damaged-20250102-000000", "playerInfo.dat.damaged-20250102-000000-2"}));

    // Within one second the tie number orders the copies as numbers.
    TempDir same;
    const std::filesystem::path other = same / "playerInfo.dat";
    for (int i = 1; i <= 11; ++i) {
        platform_test::WriteFile(other, std::to_string(i));
        ASSERT_TRUE(platform::MoveAside(other, "damaged", 3, At(2030, 6, 15, 12, 0, 0)).ok);
    }
    EXPECT_EQ(Names(same.Path()), (std::set<std::string>{"playerInfo.dat.damaged-20300615-120000-9",
                                                          "playerInfo.dat.damaged-20300615-120000-10",
                                                          "playerInfo.dat.damaged-20300615-120000-11"}));
}

TEST(MoveAside, NothingToMoveIsAnError) {
    TempDir dir;
    const platform::MovedAside moved = platform::MoveAside(dir / "absent.dat", "damaged", 5);
    EXPECT_FALSE(moved.ok);
    EXPECT_NE(moved.error.find("absent.dat"), std::string::npos) << moved.error;
    EXPECT_TRUE(Names(dir.Path()).empty());
}

}  // namespace
