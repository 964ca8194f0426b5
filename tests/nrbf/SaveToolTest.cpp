/*
 * Runs the save tool's show, check and set commands in-process on real files and checks the exit
 * code, the text on each stream and what is left on disk. Each test starts from a full player save
 * in its own temporary folder, and edits are read back through PlayerSaveFile, so the tool is held
 * to the game's own decoder. Exit codes follow one scheme: 0 for success, 1 for a file the command
 * cannot use, 2 for a bad command line or value. The later tests feed in strings and bytes that a
 * terminal must not receive raw.
 */
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "TestSupport.h"
#include "game/data/PlayerSaveFile.h"
#include "platform/DataFiles.h"
#include "tools/savetool/SaveTool.h"

namespace {

// What one run gave back. The streams are kept apart because the tests also pin which one a
// message goes to: check gives its verdict on a file's content on out, while show and set report
// failures on err.
struct ToolRun {
    int code;
    std::string out;
    std::string err;
};

// The arguments start at the command or an option, with no program name in front. String streams
// stand in for the terminal, so the text can be searched afterwards.
ToolRun Tool(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int code = RunSaveTool(args, out, err);
    return {code, out.str(), err.str()};
}

// GoogleTest builds a new fixture for each test, so no test sees another's edits. dir_ must stay
// declared before path_: members are initialised in declaration order, and path_ is built from
// dir_.
class SaveTool : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test body, so no test runs against a save that was never
    // written.
    void SetUp() override { ASSERT_TRUE(PlayerSaveFile(path_).Save(savetest::FullStore()).ok); }
    savetest::TempDir dir_;
    std::string path_ = (dir_ / "playerInfo.dat").string();
};

TEST_F(SaveTool, CheckAcceptsPlayerSavesAndSaysWhyOthersAreNot) {
    const ToolRun ok = Tool({"check", path_});
    EXPECT_EQ(ok.code, 0) << ok.out << ok.err;
    EXPECT_NE(ok.out.find("a player save"), std::string::npos) << ok.out;
    EXPECT_NE(ok.out.find("adds FestiveBirdSpriteSheet"), std::string::npos) << ok.out;

    struct Case {
        std::string file;
        const char* says;
    };
    // Three ways to be refused: a stream that reads but whose root is another class, files in a
    // foreign format, and a path where no file exists.
    const Case cases[] = {
        {savetest::FixturePath("real-binaryformatter-save.dat").string(), "not PlayerData: the root is class SaveLoad+PlayerData"},
        {savetest::FixturePath("foreign-object-stream.dat").string(), "foreign"},
        {savetest::FixturePath("foreign-other.dat").string(), "foreign"},
        {(dir_ / "nothing.dat").string(), "no file"},
    };
    for (const Case& c : cases) {
        const ToolRun r = Tool({"check", c.file});
        EXPECT_EQ(r.code, 1) << c.file;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
}

TEST_F(SaveTool, ShowPrintsTheGraphOfAnyStream) {
    const ToolRun mine = Tool({"show", path_});
    ASSERT_EQ(mine.code, 0) << mine.err;
    const nlohmann::json doc = nlohmann::json::parse(mine.out);
    // The members below are picked by position, so a member added ahead of them in the written
    // order shifts these indices.
    const nlohmann::json& root = doc["objects"][0];
    EXPECT_EQ(root["class"], "PlayerData");
    EXPECT_EQ(root["library"], PlayerSaveFile::kLibraryName);
    EXPECT_EQ(root["members"][2]["name"], "_playerCoins_");
    EXPECT_EQ(root["members"][2]["value"], -42);
    // The seven decimals are .NET's 100-nanosecond ticks, and the Z marks the time as UTC.
    EXPECT_EQ(root["members"][15]["value"]["dateTime"], "2024-02-29T23:59:58.0000000Z");
    // This member holds no value inline: it names another entry of the objects array by its id.
    EXPECT_EQ(root["members"][10]["value"]["ref"], 3);

    // The same file that check turns down as not PlayerData: show needs only a readable stream,
    // whatever its root class.
    const ToolRun real = Tool({"show", savetest::FixturePath("real-binaryformatter-save.dat").string()});
    ASSERT_EQ(real.code, 0) << real.err;
    EXPECT_EQ(nlohmann::json::parse(real.out)["objects"][0]["members"].size(), 372u);

    const ToolRun foreign = Tool({"show", savetest::FixturePath("foreign-other.dat").string()});
    EXPECT_EQ(foreign.code, 1);
    EXPECT_NE(foreign.err.find("not an NRBF stream"), std::string::npos) << foreign.err;
}

// The cases build on each other. The file is never reset, and expected collects the same edits, so
// each comparison also proves that the earlier edits survived. That is why _playerCoins_ can come
// twice, going to 1500 and at the end to 0, the lowest value set takes without --force.
TEST_F(SaveTool, SetChangesOneMemberAndKeepsTheRest) {
    PlayerData expected = savetest::FullStore();
    struct Case {
        std::string field, value;
        // Makes on the expected data the change the command should make in the file.
        std::function<void(PlayerData&)> apply;
    };
    const Case cases[] = {
        {"_playerCoins_", "1500", [](PlayerData& d) { d._playerCoins_ = 1500; }},
        {"_increaseAdRateCounter_", "9", [](PlayerData& d) { d._increaseAdRateCounter_ = 9; }},
        {"_isMusicMuted_", "true", [](PlayerData& d) { d._isMusicMuted_ = true; }},
        {"_language", "deutsch", [](PlayerData& d) { d._language = "deutsch"; }},
        {"_lastDailyRewardClaim", "2031-07-04T12:30:00",
         [](PlayerData& d) { nrbf::DateTime::FromCivil(2031, 7, 4, 12, 30, 0, d._lastDailyRewardClaim); }},
        {"_purchasedSkinList_.SirBirdSpriteSheet", "true", [](PlayerData& d) { d._purchasedSkinList_[2].second = true; }},
        {"_selectedSkin_", "PunkBirdSpriteSheet", [](PlayerData& d) { d._selectedSkin_ = "PunkBirdSpriteSheet"; }},
        {"_playerCoins_", "0", [](PlayerData& d) { d._playerCoins_ = 0; }},
    };
    for (const Case& c : cases) {
        const ToolRun r = Tool({"set", path_, c.field, c.value});
        ASSERT_EQ(r.code, 0) << c.field << ": " << r.err;
        c.apply(expected);
        const PlayerSaveFile::LoadResult loaded = PlayerSaveFile(path_).Load();
        ASSERT_TRUE(loaded.ok()) << loaded.reason;
        // Compares the whole save, so a side effect on some other member fails here too.
        EXPECT_EQ(loaded.data, expected) << c.field;
    }
}

// The library name is stored in the file itself. A plain set must carry it over rather than put
// the default back, and only --library, given before the command, replaces it.
TEST_F(SaveTool, SetKeepsTheFilesLibraryUnlessToldOtherwise) {
    PlayerSaveFile::Options options;
    options.libraryName = "Other.Library";
    ASSERT_TRUE(PlayerSaveFile(path_, options).Save(savetest::FullStore()).ok);
    ASSERT_EQ(Tool({"set", path_, "_highScore_", "1"}).code, 0);
    EXPECT_EQ(PlayerSaveFile(path_).Load().libraryName, "Other.Library");
    ASSERT_EQ(Tool({"--library", "Third.Library", "set", path_, "_highScore_", "2"}).code, 0);
    EXPECT_EQ(PlayerSaveFile(path_).Load().libraryName, "Third.Library");
}

TEST_F(SaveTool, SetRefusesBadValuesAndFilesThatAreNotSaves) {
    const std::vector<std::uint8_t> before = savetest::ReadFile(path_);
    // Values that do not fit the member's type or name nothing that can be set: 3000000000 is past
    // the signed 32-bit limit of 2147483647, 256 is one more than a byte holds, 2023 had no 29
    // February, and _purchasedSkinList_ without a dot and a skin name means the whole list, not
    // one entry.
    for (const auto& [field, value] : std::vector<std::pair<std::string, std::string>>{
             {"_playerCoins_", "lots"}, {"_playerCoins_", "3000000000"}, {"_increaseAdRateCounter_", "256"},
             {"_hasTutPlayed_", "yes"}, {"_lastDailyRewardClaim", "2023-02-29T00:00:00"}, {"_noSuchMember_", "1"},
             {"_purchasedSkinList_", "true"}}) {
        const ToolRun r = Tool({"set", path_, field, value});
        EXPECT_EQ(r.code, 2) << field << "=" << value;
        EXPECT_FALSE(r.err.empty());
    }
    // One comparison after the loop covers all the refusals, since a write by any of them would
    // show in the bytes.
    EXPECT_EQ(savetest::ReadFile(path_), before);

    // Works on a copy in the temporary folder, so the shared fixture stays untouched even if set
    // were to write. The code is 1, not 2, because the file is at fault and not the value.
    const std::string foreign = (dir_ / "foreign.dat").string();
    savetest::WriteFile(foreign, savetest::Fixture("real-binaryformatter-save.dat"));
    const ToolRun r = Tool({"set", foreign, "_playerCoins_", "1"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(savetest::ReadFile(foreign), savetest::Fixture("real-binaryformatter-save.dat"));
    EXPECT_EQ(Tool({"frobnicate"}).code, 2);
}

// Unlike the values above, these fit the member's type but break the game's rules, so --force may
// push them through. Each case first expects a refusal that leaves the file alone, then the same
// edit forced.
TEST_F(SaveTool, SetRefusesValuesTheGameCannotHoldUnlessForced) {
    struct Case {
        std::string field, value;
        const char* because;
        std::function<bool(const PlayerData&)> forced;  // the value is in the file after --force
    };
    const Case cases[] = {
        {"_playerCoins_", "-1", "below 0", [](const PlayerData& d) { return d._playerCoins_ == -1; }},
        {"_highScore_", "-5", "scores start at 0", [](const PlayerData& d) { return d._highScore_ == -5; }},
        {"_selectedSkin_", "", "needs a skin", [](const PlayerData& d) { return d._selectedSkin_.empty(); }},
        {"_selectedSkin_", "GhostBirdSpriteSheet", "GhostBirdSpriteSheet is not one of the game's skins",
         [](const PlayerData& d) { return d._selectedSkin_ == "GhostBirdSpriteSheet"; }},
        {"_purchasedSkinList_.GhostBirdSpriteSheet", "true", "not one of the game's skins",
         [](const PlayerData& d) { return d._purchasedSkinList_.back() == std::make_pair(std::string("GhostBirdSpriteSheet"), true); }},
    };
    for (const Case& c : cases) {
        // Read again for each case, because the forced edit of the case before stays in the file.
        // Later cases therefore also show that set still works on a save already holding such
        // values.
        const std::vector<std::uint8_t> before = savetest::ReadFile(path_);
        const ToolRun refused = Tool({"set", path_, c.field, c.value});
        EXPECT_EQ(refused.code, 2) << c.field << "=" << c.value;
        EXPECT_NE(refused.err.find(c.because), std::string::npos) << refused.err;
        EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
        EXPECT_EQ(savetest::ReadFile(path_), before) << c.field << "=" << c.value;

        const ToolRun forced = Tool({"--force", "set", path_, c.field, c.value});
        ASSERT_EQ(forced.code, 0) << forced.err;
        const PlayerSaveFile::LoadResult loaded = PlayerSaveFile(path_).Load();
        ASSERT_TRUE(loaded.ok()) << loaded.reason;
        EXPECT_TRUE(c.forced(loaded.data)) << c.field << "=" << c.value;
    }
}

TEST_F(SaveTool, HelpFoldersAndUnknownOptions) {
    const ToolRun help = Tool({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("usage: flapstrike-save show FILE"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("--force"), std::string::npos) << help.out;
    EXPECT_TRUE(help.err.empty());

    // Given a folder, the tool fails but names the save inside it, so the player can see which
    // path to pass.
    for (const char* command : {"show", "check"}) {
        const ToolRun r = Tool({command, dir_.path().string()});
        EXPECT_EQ(r.code, 1) << command;
        EXPECT_NE(r.err.find("is a directory"), std::string::npos) << command << ": " << r.err;
        EXPECT_NE(r.err.find((dir_ / "playerInfo.dat").string()), std::string::npos) << r.err;
    }
    const ToolRun set = Tool({"set", dir_.path().string(), "_playerCoins_", "1"});
    EXPECT_EQ(set.code, 1);
    EXPECT_NE(set.err.find("is a directory"), std::string::npos) << set.err;

    // An unknown option, an option without its value, and no arguments at all: each is a usage
    // error, with the help text on err instead of out.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"--frobnicate", "show", path_}, {"--library"}, {}}) {
        const ToolRun r = Tool(args);
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find("usage:"), std::string::npos) << r.err;
    }
}

// Only text a terminal shows as text: printable ASCII, newlines, and whole UTF-8 characters outside the
// control ranges.
::testing::AssertionResult OnlyPrintable(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n' || (c >= 0x20 && c < 0x7F)) {
            ++i;
            continue;
        }
        // The lead byte gives the character's length: 0xC3 & 0xE0 is 0xC0, so two bytes. Anything
        // else that gets here, such as ESC, DEL, a tab or a stray continuation byte, gives 0 and
        // fails. The size check keeps the loop below from reading past the end of the text.
        const std::size_t length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (length == 0 || i + length > text.size()) return ::testing::AssertionFailure() << "byte " << int(c) << " at " << i;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return ::testing::AssertionFailure() << "bad UTF-8 at " << i;
        }
        // U+0080 to U+009F are encoded as C2 80 to C2 9F, and terminals may act on them as
        // controls. From C2 A0 on, the characters are ordinary ones.
        if (c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) return ::testing::AssertionFailure() << "a C1 control at " << i;
        i += length;
    }
    return ::testing::AssertionSuccess();
}

TEST_F(SaveTool, StringsFromAFileArePrintedEscaped) {
    struct Case {
        std::string raw;
        std::string shown;  // the string's value in show's JSON
    };
    const Case cases[] = {
        {"fran\xC3\xA7" "ais", "fran\xC3\xA7" "ais"},
        {"\x1B[2J\x1B]0;owned\x07", "\\u001b[2J\\u001b]0;owned\\u0007"},
        {"tab\there\r\n", "tab\\u0009here\\u000d\\u000a"},
        {"del\x7F c1\xC2\x9B" "31m", "del\\u007f c1\\u009b31m"},
        {"bad\xFF\xFE utf8 \xC3", "bad\\xff\\xfe utf8 \\xc3"},
        {"overlong \xC0\xAF surrogate \xED\xA0\x80", "overlong \\xc0\\xaf surrogate \\xed\\xa0\\x80"},
        {"back\\slash", "back\\\\slash"},
    };
    for (const Case& c : cases) {
        PlayerData d = savetest::FullStore();
        d._language = c.raw;
        // The same text goes in as a skin name too, because check prints the added skins but not
        // the language.
        d._purchasedSkinList_.emplace_back(c.raw, true);
        ASSERT_TRUE(PlayerSaveFile(path_).Save(d).ok);

        const ToolRun show = Tool({"show", path_});
        ASSERT_EQ(show.code, 0) << show.err;
        EXPECT_TRUE(OnlyPrintable(show.out)) << c.shown;
        const nlohmann::json doc = nlohmann::json::parse(show.out);
        bool found = false;
        for (const nlohmann::json& object : doc["objects"]) {
            // The language string is its own object, found by the id it gets when this save is
            // written. If ids come to be given in another order, found stays false and the test
            // fails instead of passing unchecked.
            if (object["id"] == 5) {
                // This is the value after JSON parsing, so the escapes are part of the string
                // itself, not JSON's own.
                EXPECT_EQ(object["value"], c.shown);
                found = true;
            }
        }
        EXPECT_TRUE(found) << "no language string in " << show.out;

        const ToolRun check = Tool({"check", path_});
        EXPECT_EQ(check.code, 0) << check.out;
        EXPECT_TRUE(OnlyPrintable(check.out)) << check.out;
        EXPECT_NE(check.out.find("adds FestiveBirdSpriteSheet, " + c.shown), std::string::npos) << check.out;
    }
}

TEST_F(SaveTool, ShowAndCheckOfDamagedFilesPrintOnlyPrintableText) {
    // Kept in memory, because every round overwrites path_ and the later rounds must start from an
    // intact save.
    std::vector<std::uint8_t> good = savetest::ReadFile(path_);
    // A fixed seed, so a failing round number points to the same bytes on the next run.
    std::mt19937 random(99);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::uint8_t> bytes;
        if (round < 50) {
            // Random bytes throughout.
            bytes.resize(1 + random() % 4000);
            for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
        } else {
            // A save with some bytes changed: most of it still reads, so names and strings come out.
            bytes = good;
            // One to eight writes, by round: round 57 gives 1 + 57 % 8 = 2. Places may repeat.
            for (int k = 0; k < 1 + round % 8; ++k) bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        }
        savetest::WriteFile(path_, bytes);
        for (const char* command : {"show", "check"}) {
            // The exit code is left unchecked, since a changed byte may still leave a readable
            // save.
            const ToolRun r = Tool({command, path_});
            EXPECT_TRUE(OnlyPrintable(r.out)) << command << " round " << round;
            EXPECT_TRUE(OnlyPrintable(r.err)) << command << " round " << round;
        }
    }
}

TEST_F(SaveTool, ShowAndCheckWorkOnACopyTheGameKeptAside) {
    const std::vector<std::uint8_t> whole = savetest::ReadFile(path_);
    // Keeping only the first 300 bytes cuts the stream off before its end, which both commands
    // must report as truncated.
    savetest::WriteFile(path_, std::vector<std::uint8_t>(whole.begin(), whole.begin() + 300));
    const platform::MovedAside moved = platform::MoveAside(path_, "damaged", 5);
    ASSERT_TRUE(moved.ok) << moved.error;

    const ToolRun check = Tool({"check", moved.copy.string()});
    EXPECT_EQ(check.code, 1);
    EXPECT_NE(check.out.find("not a player save: truncated"), std::string::npos) << check.out;
    const ToolRun show = Tool({"show", moved.copy.string()});
    EXPECT_EQ(show.code, 1);
    EXPECT_NE(show.err.find("truncated"), std::string::npos) << show.err;

    // A copy that still reads (kept aside for a reason of its own) shows whole.
    savetest::WriteFile(path_, whole);
    // The content alone decides the outcome: with the whole save put back and moved aside under
    // the same label, both commands accept the copy.
    const platform::MovedAside readable = platform::MoveAside(path_, "damaged", 5);
    ASSERT_TRUE(readable.ok) << readable.error;
    EXPECT_EQ(Tool({"check", readable.copy.string()}).code, 0);
    EXPECT_EQ(nlohmann::json::parse(Tool({"show", readable.copy.string()}).out)["objects"][0]["class"], "PlayerData");
}

}  // namespace
