// The program as a player or a script starts it: every command-line mistake and every content
// folder it cannot use ends with a message on stderr and a non-zero exit status, never a silent
// run or a window that stays black.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Outcome {
    // Stays -1 when the command did not exit normally, which matches none of the statuses the
    // tests expect.
    int status = -1;
    std::string out;
    std::string err;
};

// A missing or unreadable file gives an empty string, not an error, so a caller that depends on
// the content has to check it, as the scene test does with its size.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run side by side out of each other's folder. An
        // id can come round again after a run that was killed before TearDown, hence the removal
        // first.
        dir_ = fs::temp_directory_path() / ("flapstrike-program-test-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "data");
        // The sanitizers' leak report at exit would change the status under test.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the program through the shell and waits for its end. The arguments go in unquoted, so
    // several options fit in one string, but a path with a space needs quotes of its own. The next
    // call overwrites both output files, so the Outcome carries copies of their text.
    Outcome Run(const std::string& args) const {
        const fs::path out = dir_ / "stdout.txt";
        const fs::path err = dir_ / "stderr.txt";
        const std::string command = std::string("'") + FLAPSTRIKE_PROGRAM + "' --data-dir '" + (dir_ / "data").string() +
                                    "' --log-level off " + args + " >'" + out.string() + "' 2>'" + err.string() + "'";
        const int raw = std::system(command.c_str());
        Outcome o;
        // std::system returns a wait status, not an exit code, and WEXITSTATUS takes the code out
        // of it. A program that aborts shows as -1 or, where the shell reports it, as 128 plus the
        // signal number, 134 for SIGABRT; both fail the status checks.
        o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        o.out = ReadAll(out);
        o.err = ReadAll(err);
        return o;
    }
    // A copy of the built content (linked) with one scene file replaced by `text`.
    fs::path ContentWithScene(const std::string& scene, const std::string& text) const {
        const fs::path root = dir_ / "content";
        fs::create_directories(root / "Scenes");
        for (const auto& e : fs::directory_iterator(FLAPSTRIKE_TEST_ASSET_DIR)) {
            // Scenes is left out of the links, since writing a scene through a link would change
            // the built content that other tests read.
            if (e.path().filename() != "Scenes") fs::create_directory_symlink(e.path(), root / e.path().filename());
        }
        for (const auto& e : fs::directory_iterator(fs::path(FLAPSTRIKE_TEST_ASSET_DIR) / "Scenes")) {
            fs::copy_file(e.path(), root / "Scenes" / e.path().filename());
        }
        std::ofstream(root / "Scenes" / (scene + ".json"), std::ios::trunc) << text;
        return root;
    }

    fs::path dir_;
};

TEST_F(Program, CommandLineMistakesExitWithStatus2AndSayWhatIsWrong) {
    const std::string shot = (dir_ / "shot.png").string();
    fs::create_directories(dir_ / "folder.png");
    // `message` need only be a part of stderr. The bad sizes stand one step outside the range: 15
    // is below 16 and 16385 above 16384. Frames count from 0, so --at-frame 10 is already out of
    // reach with --frames 10.
    const struct {
        std::string args;
        std::string message;
    } cases[] = {
        {"--headless --frames 10 --screenshot " + shot + " --at-frame 10", "--at-frame 10 is never reached: --frames 10 runs frames 0 to 9"},
        {"--headless --frames 10 --screenshot " + shot + " --at-frame 99", "--at-frame 99 is never reached"},
        {"--headless --frames 10 --at-frame 3", "--at-frame is the frame of --screenshot FILE"},
        {"--headless --frames 2 --screenshot " + (dir_ / "shot.jpg").string(), "must end in .png"},
        {"--headless --frames 2 --screenshot " + (dir_ / "no-such-dir" / "shot.png").string(), "does not exist"},
        {"--headless --frames 2 --screenshot " + (dir_ / "folder.png").string(), "is a directory"},
        {"--headless --frames 2 --dump-scene " + (dir_ / "no-such-dir" / "scene.json").string(), "does not exist"},
        {"--size 15x600", "each side from 16 to 16384 pixels"},
        {"--size 1920x16385", "each side from 16 to 16384 pixels"},
        {"--size wide", "each side from 16 to 16384 pixels"},
        {"--set colour=blue", "--set colour=blue: not a setting this build understands"},
        {"--set houseVideoSeconds=500", "not a value this setting takes"},
        {"--input " + (dir_ / "missing-input.txt").string(), "--input"},
        {"--assets " + (dir_ / "nowhere").string(), "no content folder at"},
        {"--frames", "--frames needs a value"},
        {"--bogus", "unknown option --bogus"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome o = Run(c.args);
        EXPECT_EQ(o.status, 2);
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        EXPECT_NE(o.err.find("--help"), std::string::npos) << "points at the help";
    }
    EXPECT_FALSE(fs::exists(shot));
}

// An input script is someone else's file: it is read only as far as a script can be long, and a
// line of it reaches the terminal escaped.
TEST_F(Program, AnInputScriptPastItsBoundsOrWithControlBytesIsRefusedByLine) {
    std::ofstream(dir_ / "long-line.txt") << "0 down 1 1\n# fine\n" << std::string(5000, '7') << " up 1 1\n";
    std::ofstream(dir_ / "escape.txt") << "1 down 1 1\n2 jump \x1b]0;owned\x07\n";
    {
        std::ofstream huge(dir_ / "huge.txt", std::ios::binary);
        // 65 blocks of 1 MiB, all newlines: at one byte a line, 64 MiB hold 67108864 lines, and
        // the first line past the limit is number 67108865, the one the message names.
        const std::string lines(1 << 20, '\n');
        for (int i = 0; i < 65; ++i) huge << lines;
    }
    // /dev/zero has no end and no newline, so a reader that looked for a whole line before
    // measuring it would not come back. The last row is a folder, which exists but cannot be read
    // as a script.
    const struct {
        std::string file;
        std::string message;
    } cases[] = {
        {"/dev/zero", "line 1 is longer than 4096 bytes"},
        {(dir_ / "long-line.txt").string(), "line 3 is longer than 4096 bytes"},
        {(dir_ / "huge.txt").string(), "longer than 64 MiB at line 67108865"},
        {(dir_ / "escape.txt").string(), "line 2: unknown event: 2 jump \\u001b]0;owned\\u0007"},
        {dir_.string(), "cannot read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Outcome o = Run("--headless --frames 2 --input '" + c.file + "'");
        EXPECT_EQ(o.status, 2);
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        EXPECT_EQ(o.err.find('\x1b'), std::string::npos) << "no raw escape reaches the terminal";
    }
}

TEST_F(Program, HelpListsTheOptionsTheSettingKeysAndTheExitStatuses) {
    const Outcome o = Run("--help");
    EXPECT_EQ(o.status, 0);
    for (const char* word : {"--screenshot", "--at-frame", "16 to 16384", "webServer", "adAppKey", "leaderboardId",
                             "localPlayerName", "adsTestMode", "houseVideoSeconds", "Exit status",
                             "replay's last frame"}) {
        EXPECT_NE(o.out.find(word), std::string::npos) << word;
    }
}

TEST_F(Program, AScreenshotIsWrittenAsAskedOrTheRunFails) {
    // The upper-case ending shows that the .png check ignores case. With three frames, frame 2 is
    // the last one that can be asked for.
    const fs::path shot = dir_ / "Frame.PNG";
    Outcome o = Run("--headless --frames 3 --at-frame 2 --screenshot " + shot.string());
    EXPECT_EQ(o.status, 0) << o.err;
    std::ifstream in(shot, std::ios::binary);
    // A PNG file starts with the byte 0x89 and then the letters PNG, so bytes 1 to 3 are compared.
    // If the file is missing the array stays zero and the comparison fails.
    char magic[4] = {};
    in.read(magic, 4);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    // A place that takes no files passes the checks before the run but fails the write.
    o = Run("--headless --frames 3 --screenshot /proc/flapstrike-shot.png");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("no picture written"), std::string::npos) << o.err;
}

TEST_F(Program, ContentThatCannotStartTheGameExitsWithStatus1AndTheReason) {
    fs::create_directories(dir_ / "empty");
    fs::create_directories(dir_ / "damaged" / "Scenes");
    std::ofstream(dir_ / "damaged" / "Scenes" / "build.json") << R"({"scenes": ["Tit)";
    const struct {
        fs::path assets;
        std::string message;
    } cases[] = {
        {dir_ / "empty", "has no usable scene list"},
        {dir_ / "damaged", "has no usable scene list"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.assets.string());
        const Outcome o = Run("--headless --frames 30 --assets " + c.assets.string());
        EXPECT_EQ(o.status, 1);
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    }
}

// A content file with a folder in its place (a copy gone wrong) is content the game cannot load: the
// run ends with the file named and status 1, never with an abort.
TEST_F(Program, AContentFileWithAFolderInItsPlaceEndsTheRunWithItsName) {
    for (const char* file : {"Scenes/build.json", "Scenes/Title.json", "Scenes/Game.json", "Animators/Player.json",
                             "Prefabs/Arrow.json", "Art/UI/Common.json", "Settings/Rendering.json"}) {
        SCOPED_TRACE(file);
        const fs::path root = dir_ / "folder-content";
        fs::remove_all(root);
        // Real copies, not the links of ContentWithScene: the removal and the new folder below
        // would otherwise land in the built content.
        fs::copy(FLAPSTRIKE_TEST_ASSET_DIR, root, fs::copy_options::recursive);
        fs::remove(root / file);
        fs::create_directories(root / file / "inside");
        // 900 frames leave time for content that is read after the start, such as the game scene
        // the title loads in the background.
        const Outcome o = Run("--headless --frames 900 --assets " + root.string());
        EXPECT_EQ(o.status, 1) << o.err;
        EXPECT_NE(o.err.find((root / file).string()), std::string::npos) << o.err;
        EXPECT_NE(o.err.find("is not a file (a folder is in its place)"), std::string::npos) << o.err;
    }
}

TEST_F(Program, ASceneFileCutShortStopsTheLoadingInsteadOfHanging) {
    // The title loads the game scene in the background; a truncated file used to leave the full
    // loading bar up forever.
    std::string game = ReadAll(fs::path(FLAPSTRIKE_TEST_ASSET_DIR) / "Scenes" / "Game.json");
    ASSERT_GT(game.size(), 1000u);
    game.resize(game.size() / 2);
    const fs::path content = ContentWithScene("Game", game);
    // The frame limit ends a run that would wait on the loading bar forever; such a run then fails
    // on the status below.
    const Outcome o = Run("--headless --frames 3000 --assets " + content.string());
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("The scene \"Game\" could not be loaded"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("cut short"), std::string::npos) << o.err;
    // The first scene itself cut short fails at once.
    const fs::path content2 = dir_ / "content";
    // Written into the folder made above, since a second ContentWithScene in one test would throw
    // on the links that already exist. Game.json is still cut short there, so the message has to
    // name Title.
    std::ofstream(content2 / "Scenes" / "Title.json", std::ios::trunc) << R"({"name": "Title", "objects": [)";
    const Outcome first = Run("--headless --frames 30 --assets " + content2.string());
    EXPECT_EQ(first.status, 1);
    EXPECT_NE(first.err.find("The first scene \"Title\" could not be loaded"), std::string::npos) << first.err;
}

}  // namespace
