// Replays: the file keeps everything a run depends on and refuses to be played when it is damaged
// or from another version; the front ends record what the platform hands out and hand back only the
// recorded run; and the program, given a recorded round, ends in the very scene it ended in.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/Replay.h"
#include "game/data/PlayerSaveFile.h"

namespace fs = std::filesystem;
using engine::InputEvent;
using engine::ReplayFile;

namespace {

InputEvent Event(InputEvent::Type type, float x = 0, float y = 0, bool flag = false) {
    InputEvent e;
    e.type = type;
    e.position = {x, y};
    e.flag = flag;
    return e;
}

// A replay whose values are awkward to write as text: newlines, a backslash, NUL and 0xFF bytes,
// empty strings and floats without a short decimal form. The lists are in frame order, which Parse
// demands; several entries on one frame are allowed. The damage test edits this text by its exact
// words, so a value changed here may have to be changed there too.
ReplayFile Sample() {
    ReplayFile r;
    r.version = "9.8.7";
    r.build = "Debug+sanitizers";
    r.machine = "x86_64";
    // This is 2^64 - 1, the largest value the seed can hold; the damage test goes one past it and
    // expects a refusal.
    r.seed = 18446744073709551615ull;
    r.width = 1920;
    r.height = 1080;
    r.frames = 4321;
    r.settings = {{"webServer", ""}, {"localPlayerName", "Two\nlines \\ and a slash"}};
    // The length is given because the bytes hold a NUL, at which a plain literal would end. 11
    // takes in the ten characters and the literal's closing NUL.
    r.files = {{"playerInfo.dat", std::string("\0\1\2\n\xff save", 11)}, {"remote-config.json", "{\"PlayerInvulnerable\": true}"}};
    r.deltas = {{0, 0.0f}, {5, 0.0171234567f}, {6, 1.0f / 3.0f}};
    r.events = {{3, Event(InputEvent::Type::PointerDown, 1033.33325f, 0.1f)},
                {4, Event(InputEvent::Type::PointerMove, -2.5f, 7e-5f)},
                {4, Event(InputEvent::Type::PointerUp, 1033.33325f, 0.1f)},
                {9, Event(InputEvent::Type::Back)},
                {12, Event(InputEvent::Type::Focus, 0, 0, false)},
                {13, Event(InputEvent::Type::Focus, 0, 0, true)}};
    r.resizes = {{2, 1280, 720}, {40, 800, 1280}};
    // The second field numbers the request, and the list is in the order of the answers: request 1
    // is answered on frame 0, request 0 on frame 7. A number may come once. The failed exchange
    // has status 0 and its reason in the last field. The 20 bytes of the 503 body end in a NUL and
    // 0xFF, so their length is spelled out.
    r.exchanges = {{0, 1, "GET", "https://flapstrike.example/getdate.php", false, 200, "12-17-2026/16:05:09", ""},
                   {7, 0, "GET", "https://flapstrike.example/remote-config.json", true, 0, "", "Timeout was reached: 2001 ms"},
                   {7, 2, "POST", "https://flapstrike.example/leaderboards/high scores/scores?a=b c", false, 503,
                    std::string("{\"error\":\n \"busy\"}\0\xff", 20), ""},
                   {9, 3, "GET", "", false, 204, "", ""}};
    return r;
}

// Compares field by field and not by a second Serialize: a field that Serialize left out would be
// absent from both texts, and they would still be equal.
TEST(ReplayFile, EverythingWrittenIsReadBackBitForBit) {
    const ReplayFile in = Sample();
    ReplayFile out;
    std::string error;
    ASSERT_TRUE(ReplayFile::Parse(in.Serialize(), out, error)) << error;
    EXPECT_EQ(out.version, in.version);
    EXPECT_EQ(out.build, in.build);
    EXPECT_EQ(out.machine, in.machine);
    EXPECT_EQ(out.resizes, in.resizes);
    EXPECT_EQ(out.exchanges, in.exchanges);
    EXPECT_EQ(out.seed, in.seed);
    EXPECT_EQ(out.width, in.width);
    EXPECT_EQ(out.height, in.height);
    EXPECT_EQ(out.frames, in.frames);
    EXPECT_EQ(out.settings, in.settings);
    EXPECT_EQ(out.files, in.files);
    // The sizes are asserted, not just expected, as the loop below indexes both lists by the
    // length of one.
    ASSERT_EQ(out.deltas.size(), in.deltas.size());
    for (std::size_t i = 0; i < in.deltas.size(); ++i) {
        EXPECT_EQ(out.deltas[i].frame, in.deltas[i].frame);
        EXPECT_EQ(out.deltas[i].seconds, in.deltas[i].seconds);  // exact, not near
    }
    ASSERT_EQ(out.events.size(), in.events.size());
    for (std::size_t i = 0; i < in.events.size(); ++i) {
        EXPECT_EQ(out.events[i].frame, in.events[i].frame);
        EXPECT_EQ(out.events[i].event.type, in.events[i].event.type);
        EXPECT_EQ(out.events[i].event.position.x, in.events[i].event.position.x);
        EXPECT_EQ(out.events[i].event.position.y, in.events[i].event.position.y);
        EXPECT_EQ(out.events[i].event.flag, in.events[i].event.flag);
    }
}

TEST(ReplayFile, ADamagedOrForeignFileIsRefusedWithItsReason) {
    const std::string good = Sample().Serialize();
    // Drops the last line, which holds the check. Searching from the end finds that line even if a
    // value earlier in the text has the same word.
    const std::string body = good.substr(0, good.rfind("check "));
    // Changes one place in the body and seals it again, so the check holds and Parse gets as far
    // as the rule under test; without the new seal such a row would not reach it. A `from` that is
    // no longer in the text makes replace throw, so a stale row cannot pass unnoticed.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = body;
        s.replace(s.find(from), from.size(), to);
        return ReplayFile::Sealed(s);
    };
    std::string flipped = good;
    // Turns the seed's second digit from 8 into 9 ('8' is 0x38, '9' is 0x39). The result is also a
    // number past the largest seed, yet the reason given must be the damage, so the check has to
    // be judged before the values.
    flipped[flipped.find("seed ") + 6] ^= 1;
    // `reason` need only be a part of the error. The rows on order move one entry past its
    // neighbour: event 3 becomes 30 ahead of one on frame 4, resize 40 becomes 1 after one on
    // frame 2, http 9 becomes 5 after one on frame 7. Rows at a limit take the next value up, such
    // as 16385 for a side of at most 16384 or 2^63 for the frame count.
    const struct {
        const char* what;
        std::string text;
        const char* reason;
    } cases[] = {
        {"one byte changed", flipped, "damaged"},
        {"cut short", good.substr(0, good.size() / 2), "cut short"},
        {"check line lost", body, "cut short"},
        {"empty", "", "not a replay"},
        {"another kind of file", "{\"PlayerInvulnerable\": true}\n", "not a replay"},
        {"a later format", replaced("flapstrike-replay 3", "flapstrike-replay 4"), "format 4"},
        {"an older format", replaced("flapstrike-replay 3", "flapstrike-replay 1"), "this replay is of format 1"},
        {"a start in a whole-run format", replaced("flapstrike-replay 3", "flapstrike-replay 2\nstart 5"),
         "unknown entry"},
        {"a start state without its start", replaced("frames 4321", "frames 4321\nstate random 1"), "before the start"},
        {"a start before the run", replaced("frames 4321", "frames 4321\nstart -3"), "not a frame of the run"},
        {"no seed", replaced("seed 18446744073709551615\n", ""), "lacks"},
        {"a file outside its folder", replaced("file playerInfo.dat", "file ../playerInfo.dat"), "data file"},
        {"a file name with a slash", replaced("file playerInfo.dat", "file a/playerInfo.dat"), "data file"},
        {"bad base64", replaced("file remote-config.json ", "file remote-config.json *"), "data file"},
        {"an unknown entry", replaced("frames 4321", "frames 4321\ncheat on"), "unknown entry"},
        {"a bad event", replaced("event 9 back", "event 9 jump"), "input events"},
        {"events out of order", replaced("event 3 down", "event 30 down"), "out of order"},
        {"a bad frame time", replaced("delta 5 ", "delta x "), "frame time"},
        {"a bad size", replaced("size 1920x1080", "size 1920"), "size"},
        {"a bad resize", replaced("resize 40 800x1280", "resize 40 800x0"), "resize"},
        {"resizes out of order", replaced("resize 40 ", "resize 1 "), "resizes out of order"},
        {"a web exchange short of its reason", replaced(" 204 - - -\n", " 204 - -\n"), "web exchange"},
        {"a web exchange of another method", replaced("http 9 3 GET", "http 9 3 PUT"), "web exchange"},
        {"a web status out of range", replaced(" 503 ", " 42 "), "web exchange"},
        {"two answers to one request", replaced("http 9 3 ", "http 9 1 "), "two answers"},
        {"web exchanges out of order", replaced("http 9 3 ", "http 5 3 "), "web exchanges out of order"},
        {"a seed past the largest", replaced("seed 18446744073709551615", "seed 18446744073709551616"),
         "the seed is larger"},
        {"a seed of many digits", replaced("seed 18446744073709551615", "seed 99999999999999999999999999"),
         "the seed is larger"},
        {"a frame count past the largest", replaced("frames 4321", "frames 9223372036854775808"),
         "the frame count is larger"},
        {"a size past the command line's", replaced("size 1920x1080", "size 65536x65536"), "from 1 to 16384 pixels"},
        {"a side just past it", replaced("size 1920x1080", "size 16385x1080"), "size \"16385x1080\""},
        {"a resize past it", replaced("resize 40 800x1280", "resize 40 800x20000"), "from 1 to 16384 pixels"},
        {"a NUL in the version", replaced("version 9.8.7", std::string("version 9.8\0.7 and more", 23)),
         "the version \"9.8\\u0000.7 and more\" holds control characters"},
        {"an escape in the format line", replaced("flapstrike-replay 3", "flapstrike-replay 3\x1b[2J"),
         "format 3\\u001b[2J;"},
    };
    for (const auto& c : cases) {
        ReplayFile out;
        std::string error;
        EXPECT_FALSE(ReplayFile::Parse(c.text, out, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

// A replay of one round keeps where it began and the state it began from; a whole run's replay of
// the format before reads as it always did.
TEST(ReplayFile, ARoundsStartIsKeptAndTheWholeRunFormatStillReads) {
    ReplayFile round = Sample();
    round.eventsOnDevice = true;
    round.startFrame = 1234;
    // The start state is a list of keys with text values; one value holds a newline, which has to
    // survive a format made of lines.
    round.startState = {{"scene", "Game"}, {"clock", "0x1p-6 7"}, {"data._language", "two\nlines"}};
    ReplayFile back;
    std::string error;
    ASSERT_TRUE(ReplayFile::Parse(round.Serialize(), back, error)) << error;
    EXPECT_EQ(back.startFrame, 1234);
    EXPECT_EQ(back.startState, round.startState);
    EXPECT_TRUE(back.eventsOnDevice);
    EXPECT_EQ(back.Serialize(), round.Serialize());

    const std::string whole = Sample().Serialize();
    std::string old = whole.substr(0, whole.rfind("check "));
    // A whole run's text is turned into the older format by changing its first line. The check was
    // cut off above, and Sealed puts a new one on.
    old.replace(0, std::string("flapstrike-replay 3").size(), "flapstrike-replay 2");
    ASSERT_TRUE(ReplayFile::Parse(ReplayFile::Sealed(old), back, error)) << error;
    // `back` still holds the round parsed above, so this also shows that Parse clears a start left
    // over from an earlier use.
    EXPECT_FALSE(back.beginsInMidRun());
    EXPECT_EQ(back.Serialize(), whole);

    // The run from frame 6 on: the screen as it was then, everything after counted from there.
    const ReplayFile tail = Sample().From(6);
    EXPECT_EQ(tail.frames, 4321 - 6);
    // The resize of frame 2 lies before the cut, so its size becomes the starting one; the resize
    // of frame 40 remains, as frame 34.
    EXPECT_EQ(tail.width, 1280);
    EXPECT_EQ(tail.resizes, (std::vector<engine::ScreenResize>{{34, 800, 1280}}));
    // Kept are the events of frames 9, 12 and 13, now 3, 6 and 7. What stands on frame 6 itself
    // belongs to the tail: its delta comes out on frame 0, while the deltas of frames 0 and 5 are
    // gone.
    ASSERT_EQ(tail.events.size(), 3u);
    EXPECT_EQ(tail.events[0].frame, 3);
    ASSERT_EQ(tail.deltas.size(), 1u);
    EXPECT_EQ(tail.deltas[0].frame, 0);
    ASSERT_EQ(tail.exchanges.size(), 3u);
    EXPECT_EQ(tail.exchanges[0].frame, 1);
}

// The compressed form a posted round travels in reads as the same replay; damaged, it is refused,
// and it may not unpack past what a replay can be, however small it is.
TEST(ReplayFile, TheCompressedFormReadsAsTheSameReplayAndIsHeldToTheSameLimit) {
    const std::string text = Sample().Serialize();
    const std::string packed = ReplayFile::Compressed(text);
    ASSERT_LT(packed.size(), text.size());
    std::string back, error;
    // Starts as true, so that the check below proves Unpacked sets it on success as well.
    bool tooLarge = true;
    ASSERT_TRUE(ReplayFile::Unpacked(packed, back, error, &tooLarge)) << error;
    EXPECT_EQ(back, text);
    EXPECT_FALSE(tooLarge);
    ASSERT_TRUE(ReplayFile::Unpacked(text, back, error)) << error;  // the text form as it is
    EXPECT_EQ(back, text);

    const fs::path file = fs::temp_directory_path() / ("flapstrike-packed-" + std::to_string(::getpid()) + ".replay");
    std::ofstream(file, std::ios::binary) << packed;
    ReplayFile loaded;
    EXPECT_TRUE(ReplayFile::Load(file, loaded, error)) << error;
    EXPECT_EQ(loaded.Serialize(), text);
    fs::remove(file);

    // Half of the data, good data with bytes after its end, and the first two bytes followed by
    // junk. Those two are kept so that the data is still taken for the compressed form; plain text
    // is handed back as it is.
    for (const std::string& damaged : {packed.substr(0, packed.size() / 2), packed + "more", packed.substr(0, 2) + std::string(40, 'x')}) {
        EXPECT_FALSE(ReplayFile::Unpacked(damaged, back, error, &tooLarge));
        EXPECT_NE(error.find("damaged"), std::string::npos) << error;
        EXPECT_FALSE(tooLarge);
    }
    // One byte past the limit. A run of one letter packs to under 1 MiB, so a check of the packed
    // size alone could not catch it. tooLarge tells this refusal from one for damage.
    const std::string bomb = ReplayFile::Compressed(std::string(ReplayFile::kMaxBytes + 1, 'a'));
    ASSERT_LT(bomb.size(), 1u << 20);
    EXPECT_FALSE(ReplayFile::Unpacked(bomb, back, error, &tooLarge));
    EXPECT_TRUE(tooLarge);
    EXPECT_NE(error.find("unpacks to more than 256 MiB"), std::string::npos) << error;
}

// A replay that passed through a tool writing Windows line endings is the same replay.
TEST(ReplayFile, WindowsLineEndingsReadAsTheSameReplay) {
    const std::string unix = Sample().Serialize();
    std::string windows;
    // The check has to hold although the bytes differ, so the carriage returns cannot count
    // towards it. The sample's values contain newlines too; written raw, they would be changed
    // here and the last comparison would fail.
    for (char c : unix) windows += c == '\n' ? std::string("\r\n") : std::string(1, c);
    ReplayFile a, b;
    std::string error;
    ASSERT_TRUE(ReplayFile::Parse(unix, a, error)) << error;
    ASSERT_TRUE(ReplayFile::Parse(windows, b, error)) << error;
    EXPECT_EQ(b.Serialize(), unix);
}

// A platform whose events and frame times the test sets.
class ScriptedPlatform : public engine::HeadlessFrontEnd {
public:
    ScriptedPlatform() : HeadlessFrontEnd(640, 480) {}
    float measured = 1.0f / 60.0f;
    // Ignores its argument and returns what the test has set, so a test decides how long a frame
    // took.
    float FrameTime(float) override { return measured; }
};

// The first half records four frames through a RecordingFrontEnd; the second plays that record
// through a ReplayFrontEnd while the platform reports other times and other input. PollEvents is
// what moves the frame count on: the screen-size test below does not call FrameTime and its frames
// still count.
TEST(ReplayFrontEnds, WhatIsRecordedIsHandedBackOnItsFramesAndThePlatformsOwnInputIsDropped) {
    constexpr float kFixed = 1.0f / 60.0f;
    ReplayFile record;
    {
        auto platform = std::make_unique<ScriptedPlatform>();
        // The pointer is taken before ownership moves into the front end, and it is valid for as
        // long as that front end lives.
        ScriptedPlatform* p = platform.get();
        engine::RecordingFrontEnd recording(std::move(platform), record, kFixed);
        std::vector<InputEvent> out;
        for (int frame = 0; frame < 4; ++frame) {
            // One frame differs from the fixed step, so one delta is expected below; times equal
            // to the step are not written.
            p->measured = frame == 2 ? 0.05f : kFixed;
            EXPECT_EQ(recording.FrameTime(1.0f), p->measured);
            if (frame == 1) recording.Inject(Event(InputEvent::Type::PointerDown, 10, 20));
            if (frame == 2) p->Queue(Event(InputEvent::Type::Quit));  // not part of a replay
            if (frame == 3) p->Queue(Event(InputEvent::Type::Back));
            out.clear();
            recording.PollEvents(out);
        }
    }
    ASSERT_EQ(record.events.size(), 2u);
    EXPECT_EQ(record.events[0].frame, 1);
    EXPECT_EQ(record.events[0].event.type, InputEvent::Type::PointerDown);
    EXPECT_EQ(record.events[1].frame, 3);
    ASSERT_EQ(record.deltas.size(), 1u);
    EXPECT_EQ(record.deltas[0].frame, 2);

    auto platform = std::make_unique<ScriptedPlatform>();
    ScriptedPlatform* p = platform.get();
    engine::ReplayFrontEnd replay(std::move(platform), record, kFixed);
    std::vector<std::vector<InputEvent>> seen;
    for (int frame = 0; frame < 4; ++frame) {
        p->measured = 0.2f;  // a slow machine: the recorded times still hold
        EXPECT_EQ(replay.FrameTime(1.0f), frame == 2 ? 0.05f : kFixed) << frame;
        p->Queue(Event(InputEvent::Type::PointerDown, 1, 1));  // a player clicking into the replay
        if (frame == 3) p->Queue(Event(InputEvent::Type::Quit));
        // During a recording an injected event is kept, during a replay it is dropped; frame 0
        // staying empty shows it.
        replay.Inject(Event(InputEvent::Type::Back));
        seen.emplace_back();
        replay.PollEvents(seen.back());
    }
    EXPECT_TRUE(seen[0].empty());
    ASSERT_EQ(seen[1].size(), 1u);
    EXPECT_EQ(seen[1][0].position.x, 10.0f);
    EXPECT_TRUE(seen[2].empty());
    // The window's Quit is let through ahead of the recorded Back, while the click queued on the
    // same frame is not.
    ASSERT_EQ(seen[3].size(), 2u);
    EXPECT_EQ(seen[3][0].type, InputEvent::Type::Quit);  // the window can still be closed
    EXPECT_EQ(seen[3][1].type, InputEvent::Type::Back);
}

TEST(ReplayFrontEnds, TheScreenTakesItsRecordedSizesOnTheirFramesWhateverTheWindowsOwn) {
    constexpr float kFixed = 1.0f / 60.0f;
    ReplayFile record;
    {
        auto platform = std::make_unique<ScriptedPlatform>();
        ScriptedPlatform* p = platform.get();
        engine::RecordingFrontEnd recording(std::move(platform), record, kFixed);
        EXPECT_EQ(record.width, 640);
        std::vector<InputEvent> out;
        for (int frame = 0; frame < 6; ++frame) {
            if (frame == 2) p->Resize(1024, 768);
            if (frame == 4) p->Resize(1024, 768);  // the same size again is no change
            if (frame == 5) p->Resize(300, 900);
            out.clear();
            recording.PollEvents(out);
        }
    }
    EXPECT_EQ(record.resizes, (std::vector<engine::ScreenResize>{{2, 1024, 768}, {5, 300, 900}}));
    record.version = "1.0";
    ReplayFile back;
    std::string error;
    ASSERT_TRUE(ReplayFile::Parse(record.Serialize(), back, error)) << error;

    // Played in a window of another size that changes on its own: the game sees the recorded sizes.
    auto platform = std::make_unique<ScriptedPlatform>();
    ScriptedPlatform* p = platform.get();
    // Resized before the ReplayFrontEnd is made, so that neither the window's size at the start
    // nor its later change may show through.
    p->Resize(1920, 1080);
    engine::ReplayFrontEnd replay(std::move(platform), back, kFixed);
    // The recorded 640 holds until frame 2, then 1024 until frame 5, where 300 takes over. A size
    // is in force once PollEvents of its frame has returned.
    const int widths[] = {640, 640, 1024, 1024, 1024, 300};
    std::vector<InputEvent> out;
    for (int frame = 0; frame < 6; ++frame) {
        if (frame == 3) p->Resize(333, 333);
        out.clear();
        replay.PollEvents(out);
        EXPECT_EQ(replay.width(), widths[frame]) << frame;
    }
    EXPECT_EQ(replay.height(), 900);
    EXPECT_EQ(&replay.underlying(), p);
}

// The program from the outside.
struct Outcome {
    int status = -1;
    std::string err;
};

// The pattern here is to record a run, play it with --replay and compare the scenes both dump. The
// player's save and the tuning values stand in the data folder, which a test hands to its
// recording runs by --data-dir; replays are given none, since they carry those files themselves.
class ReplayProgram : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("flapstrike-replay-test-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "data");
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Binary, as replays and pictures are compared byte by byte. A missing file gives an empty
    // string and two missing files compare equal, which is why ExpectTheWholeRunsEnd looks at the
    // size first.
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Keeps stderr and throws stdout away, so a test that needs the program's answer on stdout
    // starts it on its own. No data folder is added: recording runs name theirs.
    Outcome Run(const std::string& args) const {
        const fs::path err = dir_ / "stderr.txt";
        const std::string command = std::string("'") + FLAPSTRIKE_PROGRAM + "' --log-level off --headless " + args + " 2>'" +
                                    err.string() + "' >/dev/null";
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Read(err)};
    }
    // Quoted for the shell, since Run pastes its arguments into the command as they are.
    std::string Path(const std::string& name) const { return "'" + (dir_ / name).string() + "'"; }
    // A round's own replay in `file` begins in mid-run and ends in the scene the whole run's replay
    // ends in at the same frame.
    void ExpectTheWholeRunsEnd(const ReplayFile& whole, const fs::path& file) const {
        ReplayFile cut;
        std::string error;
        ASSERT_TRUE(ReplayFile::Load(file, cut, error)) << error;
        ASSERT_TRUE(cut.beginsInMidRun()) << "the round's replay goes from the launch";
        ReplayFile upTo = whole;
        // Shortens the whole run to the frame where the round's replay stops: a round that begins
        // on frame 1234 and lasts 500 is compared with the whole run after 1734 frames. Both runs
        // then dump the scene of the same moment.
        upTo.frames = cut.startFrame + cut.frames;
        ASSERT_TRUE(upTo.Save(dir_ / "up-to.replay", error)) << error;
        ASSERT_EQ(Run("--replay " + Path("up-to.replay") + " --dump-scene " + Path("whole.json")).status, 0);
        const Outcome alone = Run("--replay '" + file.string() + "' --dump-scene " + Path("round.json"));
        ASSERT_EQ(alone.status, 0) << alone.err;
        const std::string a = Read(dir_ / "whole.json");
        EXPECT_GT(a.size(), 1000u);
        // EXPECT_TRUE on the comparison, in place of EXPECT_EQ, keeps a failure from printing two
        // whole scenes.
        EXPECT_TRUE(a == Read(dir_ / "round.json")) << "the round's own replay ended in another scene";
    }
    fs::path dir_;
};

// Rounds made short by quick archers and very fast arrows, so a whole one is recorded.
constexpr const char* kShortRounds =
    R"({"SlowEnemySpawnRate": 0.5, "FastEnemySpawnRate": 0.3, "IncreaseEnemySpawnRateTime": 2, "EnemyShootForce": 2500})";

TEST_F(ReplayProgram, ARecordedRoundReplayedEndsInTheSameSceneForEverySeed) {
    std::ofstream(dir_ / "data" / "remote-config.json") << kShortRounds;
    for (const char* seed : {"1", "29", "4096"}) {
        SCOPED_TRACE(seed);
        // The seeds share one data folder; a save left by the seed before would make this run
        // start from another state.
        fs::remove(dir_ / "data" / "playerInfo.dat");
        // The bot plays one round and the frame count is a ceiling; the report check below catches
        // a run that got there without a death.
        const Outcome recorded = Run(std::string("--data-dir ") + Path("data") + " --seed " + seed +
                                     " --bot --bot-rounds 1 --frames 20000 --record " + Path("round.replay") +
                                     " --bot-report " + Path("report.jsonl") + " --dump-scene " + Path("recorded.json"));
        ASSERT_EQ(recorded.status, 0) << recorded.err;
        ASSERT_NE(Read(dir_ / "report.jsonl").find("\"death\""), std::string::npos) << "no round was played to its end";
        const std::string save = Read(dir_ / "data" / "playerInfo.dat");
        const Outcome replayed = Run("--replay " + Path("round.replay") + " --dump-scene " + Path("replayed.json"));
        ASSERT_EQ(replayed.status, 0) << replayed.err;
        const std::string a = Read(dir_ / "recorded.json");
        EXPECT_GT(a.size(), 1000u);
        EXPECT_TRUE(a == Read(dir_ / "replayed.json")) << "the replay ended in another scene";
        EXPECT_EQ(Read(dir_ / "data" / "playerInfo.dat"), save) << "a replay must leave the player's save alone";
        // Otherwise the next seed could pass the death check on this one's report.
        fs::remove(dir_ / "report.jsonl");
    }
}

// The replay a round's post carries begins at that round's start: played on its own it reaches the
// score and the very scene the whole run's replay reaches at that round's end, its size is the
// round's own, and one whose start was edited is refused.
TEST_F(ReplayProgram, EachRoundsOwnReplayEndsWhereTheWholeRunsReplayEndsThatRound) {
    // The portrait run's bot takes the continue its third round's end offers: its fourth round goes
    // on in the third one's scene, so that round's replay holds both.
    const struct {
        const char* seed;
        const char* size;
        const char* more;
        int rounds;
    } runs[] = {{"7", "1280x720", "", 3}, {"29", "720x1280", " --bot-continue", 4}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.seed);
        fs::remove_all(dir_ / "data");
        fs::remove_all(dir_ / "rounds");
        fs::create_directories(dir_ / "data");
        fs::create_directories(dir_ / "rounds");
        std::ofstream(dir_ / "data" / "remote-config.json") << kShortRounds;
        fs::remove(dir_ / "report.jsonl");
        const Outcome recorded =
            Run("--data-dir " + Path("data") + " --seed " + run.seed + " --size " + run.size + run.more +
                " --bot --bot-rounds " + std::to_string(run.rounds) + " --record " + Path("whole.replay") +
                " --round-replays " + Path("rounds") + " --bot-report " + Path("report.jsonl"));
        ASSERT_EQ(recorded.status, 0) << recorded.err;
        std::vector<std::string> scores;
        std::istringstream report(Read(dir_ / "report.jsonl"));
        for (std::string line; std::getline(report, line);) {
            // The key with its quotes, colon and space is 9 characters long. With the key at 10
            // and the next comma at 21, the value starts at 19 and has 21 - 10 - 9 = 2 characters.
            const std::size_t at = line.find("\"score\": ");
            ASSERT_NE(at, std::string::npos) << line;
            scores.push_back(line.substr(at + 9, line.find(',', at) - at - 9));
        }
        ASSERT_EQ(scores.size(), static_cast<std::size_t>(run.rounds));
        ReplayFile whole;
        std::string error;
        ASSERT_TRUE(ReplayFile::Load(dir_ / "whole.replay", whole, error)) << error;

        std::vector<std::uintmax_t> sizes;
        // No replay starts on a negative frame, so the first round counts as a scene of its own.
        long long lastStart = -1;
        int best = 0;
        for (int round = 1; round <= run.rounds; ++round) {
            SCOPED_TRACE(round);
            const fs::path file = dir_ / "rounds" / ("round-" + std::to_string(round) + ".replay");
            sizes.push_back(fs::file_size(file));
            ExpectTheWholeRunsEnd(whole, file);
            // A check answers the best round its replay holds.
            ReplayFile cut;
            ASSERT_TRUE(ReplayFile::Load(file, cut, error)) << error;
            const int score = std::stoi(scores[static_cast<std::size_t>(round - 1)]);
            // A round with the same start frame as the one before goes on in its scene, and the
            // check answers the higher score of the two: 5 followed by 3 gives 5. With a new start
            // the best begins again.
            best = cut.startFrame == lastStart ? std::max(best, score) : score;
            // Compares two truths: the start has to match the one before in round 4 and differ
            // from it in rounds 1 to 3.
            EXPECT_EQ(cut.startFrame == lastStart, round == 4)
                << "only the round after the continue goes on in its scene";
            lastStart = cut.startFrame;

            // Opened with popen, since Run discards stdout, where the verdict is printed.
            const std::string verdict =
                std::string("'") + FLAPSTRIKE_PROGRAM + "' --check-replay '" + file.string() + "' 2>/dev/null";
            FILE* pipe = ::popen(verdict.c_str(), "r");
            ASSERT_NE(pipe, nullptr);
            char line[256] = {};
            // The result is kept until pclose has run, so the pipe is closed and the exit status
            // tested before the ASSERT can leave the test.
            const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
            EXPECT_EQ(::pclose(pipe), 0);
            ASSERT_TRUE(read);
            // The closing brace is part of the match: without it an expected 12 would also be
            // found in 123.
            EXPECT_NE(std::string(line).find("\"score\":" + std::to_string(best) + "}"), std::string::npos) << line;
        }
        // The third round's replay holds its own round, not the two before it.
        EXPECT_LT(sizes[2], sizes[1] * 3 / 2);

        if (run.rounds > 3) continue;
        // A start made up or edited (the random stream emptied, the clock run backwards) is refused.
        ReplayFile cut;
        ASSERT_TRUE(ReplayFile::Load(dir_ / "rounds" / "round-3.replay", cut, error)) << error;
        for (const char* key : {"random", "clock", "data._highScore_"}) {
            ReplayFile edited = cut;
            for (auto& [k, v] : edited.startState) {
                if (k != key) continue;
                v = k == "random"  ? "0000000000000000 0000000000000000 0000000000000000 0000000000000000"
                    : k == "clock" ? "-0x1p+0 0 0 0 1 0 0 0"
                                   : "many";
            }
            // Save puts a matching check on the edited replay, so the refusal has to come from the
            // start state and not from a damaged file.
            ASSERT_TRUE(edited.Save(dir_ / "edited.replay", error)) << error;
            const Outcome o = Run("--check-replay " + Path("edited.replay"));
            EXPECT_EQ(o.status, 1) << key;
            EXPECT_NE(o.err.find("start state"), std::string::npos) << key << ": " << o.err;
        }
    }
}

// A save the game cannot read stays as it is and the game plays on unsaved: a round's start cannot
// stand on such a save, so the round's replay goes from the launch on, and still checks.
TEST_F(ReplayProgram, ARoundThatCannotBeginOnItsOwnGoesWithTheWholeRun) {
    std::ofstream(dir_ / "data" / "remote-config.json") << kShortRounds;
    fs::create_directories(dir_ / "data" / PlayerSaveFile::kFileName);
    fs::create_directories(dir_ / "rounds");
    const Outcome recorded = Run("--data-dir " + Path("data") + " --seed 7 --bot --bot-rounds 1 --round-replays " +
                                 Path("rounds") + " --bot-report " + Path("report.jsonl"));
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    ReplayFile round;
    std::string error;
    ASSERT_TRUE(ReplayFile::Load(dir_ / "rounds" / "round-1.replay", round, error)) << error;
    EXPECT_FALSE(round.beginsInMidRun());
    EXPECT_EQ(Run("--check-replay " + Path("rounds/round-1.replay")).status, 0);
}

TEST_F(ReplayProgram, ADamagedReplayOrOneOfAnotherVersionIsRefused) {
    const Outcome recorded = Run("--data-dir " + Path("data") + " --seed 3 --frames 120 --record " + Path("run.replay"));
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    const std::string good = Read(dir_ / "run.replay");
    ASSERT_EQ(Run("--replay " + Path("run.replay")).status, 0);

    std::string damaged = good;
    // One bit in the middle of the file changes while the length stays, so the message has to
    // speak of damage and not of a file cut short.
    damaged[damaged.size() / 2] ^= 0x20;
    std::ofstream(dir_ / "damaged.replay") << damaged;
    Outcome o = Run("--replay " + Path("damaged.replay"));
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("damaged"), std::string::npos) << o.err;

    std::string body = good.substr(0, good.rfind("check "));
    const std::size_t v = body.find("version ");
    // Replaces the line from its key up to the newline, whatever version this build has. The text
    // is sealed again below, so that the version is the reason for the refusal.
    body.replace(v, body.find('\n', v) - v, "version 0.0.1");
    std::ofstream(dir_ / "old.replay") << ReplayFile::Sealed(body);
    o = Run("--replay " + Path("old.replay"));
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("recorded by Flapstrike 0.0.1"), std::string::npos) << o.err;

    o = Run("--replay " + Path("missing.replay"));
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("cannot read"), std::string::npos) << o.err;

    // The replay holds the whole run: nothing on the command line may change it.
    o = Run("--replay " + Path("run.replay") + " --seed 4");
    // Status 2 is for mistakes on the command line; a replay that cannot be played gives 1, as in
    // the cases above.
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("--seed cannot be used with --replay"), std::string::npos) << o.err;
}

// A replay's screenshot shows where the run ended unless another frame is asked for.
TEST_F(ReplayProgram, AReplaysScreenshotIsOfItsLastFrameByDefault) {
    const Outcome recorded = Run("--data-dir " + Path("data") + " --seed 5 --frames 150 --size 320x180 --record " +
                                 Path("run.replay"));
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    // 150 frames are numbered 0 to 149, so 149 is the last. Comparing it with the default alone
    // would pass if the pictures were all alike; frame 0 is there to rule that out.
    for (const std::string& args : {std::string(), std::string(" --at-frame 149"), std::string(" --at-frame 0")}) {
        const std::string shot = args.empty() ? "end.png" : args == " --at-frame 0" ? "first.png" : "last.png";
        const Outcome o = Run("--replay " + Path("run.replay") + " --screenshot " + Path(shot) + args);
        ASSERT_EQ(o.status, 0) << args << ": " << o.err;
    }
    const std::string end = Read(dir_ / "end.png");
    ASSERT_FALSE(end.empty());
    EXPECT_TRUE(end == Read(dir_ / "last.png")) << "the default is the last frame";
    EXPECT_FALSE(end == Read(dir_ / "first.png")) << "frame 0 is another picture";
}

// The game's web server as far as a round needs it: the date that makes a daily reward due, the
// tuning, and the leaderboard.
class DateServer {
public:
    DateServer() {
        server_.set_logger([this](const httplib::Request&, const httplib::Response&) { ++asked_; });
        server_.Get("/getdate.php", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("12-17-2026/16:05:09", "text/plain");
        });
        server_.Get("/remote-config.json", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kShortRounds, "application/json");
        });
        server_.Post(R"(/leaderboards/[^/]+/scores)", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{}", "application/json");
        });
        // Binding before the thread starts makes the port known to Url() at once. Listening
        // blocks, so it has a thread of its own, and the constructor waits until the server runs,
        // so that the program's first request finds it.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    // stop() makes the listening call return, so that the join can finish; destroying a thread
    // that was not joined would end the test program.
    ~DateServer() {
        server_.stop();
        thread_.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int asked() const { return asked_.load(); }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    // Counted on the server's threads and read on the test's, hence atomic.
    std::atomic<int> asked_{0};
};

TEST_F(ReplayProgram, ARoundThatClaimedADailyRewardReplaysFromItsOwnFileWithoutTheServer) {
    DateServer server;
    const std::string online = " --set webServer=" + server.Url() + " --set leaderboardId=high";
    const Outcome recorded = Run("--data-dir " + Path("data") + " --seed 11 --bot --bot-rounds 1 --frames 20000" +
                                 online + " --record " + Path("round.replay") + " --dump-scene " + Path("recorded.json"));
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    const PlayerSaveFile::LoadResult save = PlayerSaveFile(dir_ / "data" / PlayerSaveFile::kFileName).Load();
    ASSERT_EQ(save.data._dailyRewardClaims, 1) << "the first day's reward was not claimed, so nothing is tested";
    const std::string replay = Read(dir_ / "round.replay");
    // The leading newline and the trailing space find an entry line, not an address inside a
    // setting.
    EXPECT_NE(replay.find("\nhttp "), std::string::npos) << "no web exchange was recorded";
    // Taken before the replay starts; the same count after it shows that no request was made.
    const int askedWhileRecording = server.asked();
    EXPECT_GE(askedWhileRecording, 2);  // the date and the tuning at least

    // The server keeps answering, but a replay never asks it: everything comes from the file.
    const Outcome replayed = Run("--replay " + Path("round.replay") + " --dump-scene " + Path("replayed.json"));
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(server.asked(), askedWhileRecording);
    const std::string a = Read(dir_ / "recorded.json");
    EXPECT_GT(a.size(), 1000u);
    EXPECT_TRUE(a == Read(dir_ / "replayed.json")) << "the replay ended in another scene";
}

// Online, the launch downloads other tuning values than the cache holds: they are written for the
// next launch, and the second round, like the first, plays on the values the launch read. Its own
// replay carries those, with the date and the answers it saw, and ends where the whole run does.
TEST_F(ReplayProgram, ARoundAfterTheTuningChangedOnTheServerBeginsFromTheValuesItPlayedOn) {
    DateServer server;
    constexpr const char* kLaunchTuning =
        R"({"SlowEnemySpawnRate": 0.6, "FastEnemySpawnRate": 0.3, "IncreaseEnemySpawnRateTime": 2, "EnemyShootForce": 2400})";
    std::ofstream(dir_ / "data" / "remote-config.json") << kLaunchTuning;
    // This copy and the next stand outside the data folder, since the recording overwrites the
    // cached file there with the download.
    std::ofstream(dir_ / "launch-tuning.json") << kLaunchTuning;
    std::ofstream(dir_ / "served-tuning.json") << kShortRounds;
    fs::create_directories(dir_ / "rounds");
    const Outcome recorded =
        Run("--data-dir " + Path("data") + " --seed 12 --bot --bot-rounds 2 --set webServer=" + server.Url() +
            " --record " + Path("whole.replay") + " --round-replays " + Path("rounds"));
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    // 2500 is the EnemyShootForce the server sends and 2400 the cached one, so finding it shows
    // which of the two the file now holds.
    ASSERT_NE(Read(dir_ / "data" / "remote-config.json").find("2500"), std::string::npos)
        << "the download was not kept";
    ReplayFile whole, second;
    std::string error;
    ASSERT_TRUE(ReplayFile::Load(dir_ / "whole.replay", whole, error)) << error;
    ASSERT_TRUE(ReplayFile::Load(dir_ / "rounds" / "round-2.replay", second, error)) << error;
    EXPECT_FALSE(second.exchanges.empty()) << "the round saw no answer of the server";
    ExpectTheWholeRunsEnd(whole, dir_ / "rounds" / "round-2.replay");
    const std::string round = Path("rounds/round-2.replay");
    // Both checks get the same replay: the launch's values are accepted and the served ones
    // refused. The round is thus tied to what it was played on and not to what was cached last.
    EXPECT_EQ(Run("--check-replay " + round + " --check-tuning " + Path("launch-tuning.json")).status, 0);
    const Outcome other = Run("--check-replay " + round + " --check-tuning " + Path("served-tuning.json"));
    EXPECT_EQ(other.status, 1);
    EXPECT_NE(other.err.find("other tuning values"), std::string::npos) << other.err;
}

TEST_F(ReplayProgram, AnotherBuildOfTheVersionPlaysTheReplayAnotherMachineDoesNot) {
    const Outcome recorded = Run("--data-dir " + Path("data") + " --seed 3 --frames 120 --record " + Path("run.replay") +
                                 " --dump-scene " + Path("recorded.json"));
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    const std::string good = Read(dir_ / "run.replay");
    // Swaps the value in the entry line of `key` and seals the text again. The newline in the
    // search holds it to the start of a line, and the 1 added steps over it, so the line break
    // before the entry stays.
    auto with = [&](const std::string& key, const std::string& value) {
        std::string body = good.substr(0, good.rfind("check "));
        const std::size_t at = body.find("\n" + key + " ") + 1;
        body.replace(at, body.find('\n', at) - at, key + " " + value);
        return ReplayFile::Sealed(body);
    };
    std::ofstream(dir_ / "other-build.replay") << with("build", "MinSizeRel");
    std::ofstream(dir_ / "other-machine.replay") << with("machine", "sparc64");

    // Optimisation and sanitizers change no result: the replay plays and says what it noticed.
    const fs::path err = dir_ / "info.txt";
    // Started on its own and not by Run, since Run turns the log off and the notice is an info
    // message.
    const std::string command = std::string("'") + FLAPSTRIKE_PROGRAM + "' --log-level info --headless --replay " +
                                Path("other-build.replay") + " --dump-scene " + Path("replayed.json") + " 2>'" +
                                err.string() + "' >/dev/null";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << Read(err);
    EXPECT_NE(Read(err).find("recorded by the MinSizeRel build and plays on the "), std::string::npos) << Read(err);
    EXPECT_TRUE(Read(dir_ / "recorded.json") == Read(dir_ / "replayed.json"));

    // This file too was sealed after the edit, so it is not refused as damaged but for its
    // machine.
    const Outcome o = Run("--replay " + Path("other-machine.replay"));
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("recorded by a build for sparc64 and this is a build for "), std::string::npos) << o.err;
}

}  // namespace
