// The scene registry on a complete game scene and on scenes with pieces missing.
#include <string>

#include "GameSceneFixture.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/TextField.h"
#include "game/core/GameController_.h"
#include "game/core/StoredComponents_.h"
#include "game/data/DataController_.h"
#include "game/player/PlayerControls_.h"
#include "game/ui/PlayButtonScript_.h"
#include "game/ui/UIController_.h"

namespace {

using S = StoredComponents_;
// Matched against error lines in the log. Alone it counts the reports of all positions; with a
// number appended it picks the report of one entry.
constexpr const char* kNull = "THIS OBJECT REFERENCE IS NULL: ";

class Registry : public GameSceneFixture {
protected:
    // Dereferences the lookup without a check, so call it only after Launch(), with the component
    // in the scene.
    const StoredComponents_& registry() { return *run().world().FindComponent<StoredComponents_>(); }
    int NullReports() { return run().LogCount(engine::LogLevel::Error, kNull); }
};

TEST_F(Registry, ACompleteSceneFillsEveryEntryAndReportsNothing) {
    Launch();
    EXPECT_EQ(NullReports(), 0);
    // Every lookup of the check list, empty or not, in order: the 27 components first.
    ASSERT_EQ(registry()._gameObjectList_.size(), 170u);
    // Indexes count from 0: 0 and 26 are the ends of the component block, 121 lies in the middle
    // and 169 is the last of 170. An entry added, dropped or moved between these points shifts at
    // least one of them.
    EXPECT_EQ(registry()._gameObjectList_[0], S::AdManagerScript_);
    EXPECT_EQ(registry()._gameObjectList_[26], S::DailyRewardManagerScript);
    EXPECT_EQ(registry()._gameObjectList_[121], S::FlapSound_);
    EXPECT_EQ(registry()._gameObjectList_[169], Find("DailyRewardCollectButton")->components().back().get());
    // The registry, the round controller and the 27 components share the camera's object.
    EXPECT_EQ(&S::UIController_->object(), &S::GameController_->object());
    EXPECT_EQ(S::Player_, Find("Player"));
    EXPECT_EQ(S::PlayerControlsScript_, Find("Player")->GetComponent<PlayerControls_>());
    EXPECT_EQ(S::ConnectionWarningCanvas_, Find("InternetConnectionWarningCanvas")->GetComponent<engine::Canvas>());
    // Index 0 belongs to Plus10 and index 4 to Plus50, so the bonus lists run in steps of ten from
    // the smallest.
    EXPECT_EQ(S::GameOverScoreTextList_[4], Find("Plus50Text")->GetComponent<engine::TextField>());
    EXPECT_EQ(S::GameOverScoreImageList_[0], Find("Plus10Image"));
    EXPECT_NE(S::SkinPurchasedSprite, nullptr);
    EXPECT_NE(S::ToggleOnSprtie_, nullptr);
}

TEST_F(Registry, AMissingSoundIsReportedOnceAtItsPositionAndTheLookupsGoOn) {
    // Has to come before Launch(), because the registry does its lookups while the scene loads.
    RemoveResource("Audio/FlapSound.wav");
    Launch();
    EXPECT_EQ(S::FlapSound_, nullptr);
    EXPECT_EQ(NullReports(), 1);
    // Reports count from 1, list indexes from 0: FlapSound_ sits at index 121 and is reported as
    // 122.
    EXPECT_EQ(run().LogCount(engine::LogLevel::Error, std::string(kNull) + "122"), 1);
    // The second line names the field, the first stays as it is.
    EXPECT_EQ(run().LogCount(engine::LogLevel::Error, "Registry entry 122 is FlapSound_"), 1);
    EXPECT_NE(S::NotEnoughCoinsSound_, nullptr);
    EXPECT_EQ(S::DailyRewardCollectButton, Find("DailyRewardCollectButton"));
}

TEST_F(Registry, AMissingBirdLeavesItsThreeEntriesEmptyAndTheSceneRuns) {
    RemoveObject("Player");
    Launch();
    for (const char* position : {"39", "40", "41"}) {
        EXPECT_EQ(run().LogCount(engine::LogLevel::Error, std::string(kNull) + position), 1) << position;
    }
    // The total shows that no fourth entry depends on the bird.
    EXPECT_EQ(NullReports(), 3);
    for (const char* named : {"39 is Player_", "40 is PlayerControlsScript_", "41 is PlayerTeleporterScript_"}) {
        EXPECT_EQ(run().LogCount(engine::LogLevel::Error, std::string("Registry entry ") + named), 1) << named;
    }
    // Runs the scene on with the three entries null; code that dereferenced one would bring the
    // test down here.
    run().Step(120);
    EXPECT_NE(S::UIController_, nullptr);
}

TEST_F(Registry, OfTwoPlayButtonsOnlyTheFirstFoundGetsTheComponent) {
    // A copy of the node, so moving it leaves the original button where it was.
    nlohmann::json second = *FindInScene("PlayButton");
    second["position"] = {0, -300, 0};
    (*FindInScene("MainMenuImage"))["children"].push_back(second);
    Launch();
    const std::vector<engine::SceneObject*> all = [&] {
        std::vector<engine::SceneObject*> found;
        for (PlayButtonScript_* p : run().world().FindComponents<PlayButtonScript_>()) found.push_back(&p->object());
        return found;
    }();
    // Two buttons are named alike but one component exists; the next two checks show that its
    // owner is the one Find returns.
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0], S::PlayButton_);
    EXPECT_EQ(S::PlayButton_, Find("PlayButton"));
}

TEST_F(Registry, ARestartPointsEveryEntryAtTheNewSceneLoad) {
    PlayerPastFirstLaunch();
    Launch();
    Frames(2);
    S::GameController_->RestartGame_();
    Seconds(1.1f);
    Frames(2);
    // The entries are static and outlive a scene. One that was not refilled would still point into
    // the old load, so a null check is not enough and the values are compared with fresh lookups.
    EXPECT_NE(S::Player_, nullptr);
    EXPECT_EQ(S::Player_, Find("Player"));
    EXPECT_EQ(S::UIController_, run().world().FindComponent<UIController_>());
    // The bonus images are hidden by now, so they are reached from the new end-of-round canvas.
    engine::Transform* plus30 = Find("GameOverUI")->transform().Find("Plus30Image");
    ASSERT_NE(plus30, nullptr);
    EXPECT_EQ(S::GameOverScoreImageList_[2], &plus30->object());
    EXPECT_EQ(S::GameOverScoreTextList_[2], plus30->Find("Plus30Text")->object().GetComponent<engine::TextField>());
    // The old registry has to be gone along with its scene.
    EXPECT_EQ(run().world().FindComponents<StoredComponents_>().size(), 1u);
    EXPECT_EQ(NullReports(), 0);
}

}  // namespace
