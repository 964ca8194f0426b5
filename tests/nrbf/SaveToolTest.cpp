#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "TestSupport.h"
#include "game/data/PlayerSaveFile.h"
#include "tools/savetool/SaveTool.h"

namespace {

struct ToolRun {
    int code;
    std::string out;
    std::string err;
};

ToolRun Tool(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int code = RunSaveTool(args, out, err);
    return {code, out.str(), err.str()};
}

class SaveTool : public ::testing::Test {
protected:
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
    const Case cases[] = {
        {savetest::FixturePath("real-binaryformatter-save.dat").string(), "not PlayerData: the root is class SaveLoad+PlayerData"},
        {savetest::FixturePath("foreign-java-serialization.dat").string(), "foreign"},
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
    const nlohmann::json& root = doc["objects"][0];
    EXPECT_EQ(root["class"], "PlayerData");
    EXPECT_EQ(root["library"], PlayerSaveFile::kDefaultLibraryName);
    EXPECT_EQ(root["members"][2]["name"], "_playerCoins_");
    EXPECT_EQ(root["members"][2]["value"], -42);
    EXPECT_EQ(root["members"][15]["value"]["dateTime"], "2024-02-29T23:59:58.0000000Z");
    EXPECT_EQ(root["members"][10]["value"]["ref"], 3);

    const ToolRun real = Tool({"show", savetest::FixturePath("real-binaryformatter-save.dat").string()});
    ASSERT_EQ(real.code, 0) << real.err;
    EXPECT_EQ(nlohmann::json::parse(real.out)["objects"][0]["members"].size(), 372u);

    const ToolRun foreign = Tool({"show", savetest::FixturePath("foreign-other.dat").string()});
    EXPECT_EQ(foreign.code, 1);
    EXPECT_NE(foreign.err.find("not an NRBF stream"), std::string::npos) << foreign.err;
}

TEST_F(SaveTool, SetChangesOneMemberAndKeepsTheRest) {
    PlayerData expected = savetest::FullStore();
    struct Case {
        std::string field, value;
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
        {"_purchasedSkinList_.NewBirdSpriteSheet", "false",
         [](PlayerData& d) { d._purchasedSkinList_.emplace_back("NewBirdSpriteSheet", false); }},
    };
    for (const Case& c : cases) {
        const ToolRun r = Tool({"set", path_, c.field, c.value});
        ASSERT_EQ(r.code, 0) << c.field << ": " << r.err;
        c.apply(expected);
        const PlayerSaveFile::LoadResult loaded = PlayerSaveFile(path_).Load();
        ASSERT_TRUE(loaded.ok()) << loaded.reason;
        EXPECT_EQ(loaded.data, expected) << c.field;
    }
}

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
    for (const auto& [field, value] : std::vector<std::pair<std::string, std::string>>{
             {"_playerCoins_", "lots"}, {"_playerCoins_", "3000000000"}, {"_increaseAdRateCounter_", "256"},
             {"_hasTutPlayed_", "yes"}, {"_lastDailyRewardClaim", "2023-02-29T00:00:00"}, {"_noSuchMember_", "1"}}) {
        const ToolRun r = Tool({"set", path_, field, value});
        EXPECT_EQ(r.code, 2) << field << "=" << value;
        EXPECT_FALSE(r.err.empty());
    }
    EXPECT_EQ(savetest::ReadFile(path_), before);

    const std::string foreign = (dir_ / "foreign.dat").string();
    savetest::WriteFile(foreign, savetest::Fixture("real-binaryformatter-save.dat"));
    const ToolRun r = Tool({"set", foreign, "_playerCoins_", "1"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(savetest::ReadFile(foreign), savetest::Fixture("real-binaryformatter-save.dat"));
    EXPECT_EQ(Tool({"frobnicate"}).code, 2);
}

}  // namespace
