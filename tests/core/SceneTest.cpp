/*
 * Drives scene loading, templates and background loads through a headless application that is
 * built afresh for every test. Load and LoadAsync only ask for a scene, so tests step frames
 * before they look at the world; LoadNow is used where the scene must be there at once. Recorder
 * components in the test data write their lifecycle hooks to one shared Journal, which a test
 * clears just before the part whose order it compares. Failures are read from the run's log
 * counts, and JsonPrefetch::waiting() tells how many files read ahead are still held.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "Recorder.h"
#include "engine/app/Headless.h"
#include "engine/app/SceneManager.h"
#include "engine/assets/Resources.h"
#include "engine/core/JsonFile.h"
#include "engine/core/Template.h"

using namespace engine;
using Lines = std::vector<std::string>;

namespace {
struct Survivor : Component {
    ENGINE_COMPONENT(Survivor)
public:
    // Marking at creation means the object already counts as a survivor when the next load clears
    // the world.
    void OnCreate() override { object().MarkSurvivor(); }
};

class Scenes_ : public ::testing::Test {
protected:
    // Called while run is being constructed, before SetUp, so it must not rely on anything SetUp
    // prepares.
    static AppConfig Config() {
        AppConfig c;
        c.assets = CORE_TEST_DATA;
        return c;
    }
    // Runs after the application exists but before a test loads a scene, so both component types
    // are registered by the time scene data names them. The Journal outlives a single test and may
    // still hold lines from the one before.
    void SetUp() override {
        RegisterRecorder();
        ComponentRegistry::Register<Survivor>();
        Journal().clear();
    }
    HeadlessRun run{Config()};
};
}  // namespace

TEST_F(Scenes_, BuildListAndLoadByNameOrIndex) {
    EXPECT_EQ(run.app().scenes().buildList(), (std::vector<std::string>{"First", "Second"}));
    // Build indices count from zero: with First at 0 and Second at 1, this asks for Second.
    run.app().scenes().Load(1);
    EXPECT_EQ(run.app().scenes().activeName(), "");  // takes effect at the end of the frame
    run.Step();
    EXPECT_EQ(run.app().scenes().activeName(), "Second");
    EXPECT_EQ(run.app().scenes().activeBuildIndex(), 1);
    EXPECT_NE(run.world().Find("Fresh"), nullptr);
    // An index outside the list is reported by the call itself; no frame is stepped before the log
    // is checked.
    run.app().scenes().Load(7);
    EXPECT_EQ(run.LogCount(LogLevel::Error, "No scene at build index 7"), 1);
}

TEST_F(Scenes_, FindByNameAndTagIgnoresInactiveObjects) {
    ASSERT_TRUE(run.app().scenes().LoadNow("First"));
    World& w = run.world();
    SceneObject* first = w.Find("Enemy");
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(first->transform().position().x, 1.0f);  // the first in tree order
    EXPECT_EQ(w.Find("Hidden"), nullptr);
    // Results come in tree order as well: x = 1 first, then x = 2.
    auto enemies = w.FindAllWithTag("Enemy");
    ASSERT_EQ(enemies.size(), 2u);
    EXPECT_FLOAT_EQ(enemies[1]->transform().position().x, 2.0f);
    EXPECT_TRUE(w.FindAllWithTag("enemy").empty());  // tags are case-sensitive
    // With the first enemy inactive, the same lookup by name moves on to the next one, at x = 2.
    first->SetActive(false);
    EXPECT_FLOAT_EQ(w.Find("Enemy")->transform().position().x, 2.0f);
    EXPECT_NE(w.FindComponent<Survivor>(), nullptr);
}

TEST_F(Scenes_, TemplatesInScenesKeepOverridesAndGetFreshComponents) {
    ASSERT_TRUE(run.app().scenes().LoadNow("First"));
    SceneObject* arrow = run.world().Find("Arrow");
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->tag(), "Arrow");
    EXPECT_FLOAT_EQ(arrow->transform().position().y, 3.0f);
    EXPECT_NEAR(arrow->transform().eulerAngles().z, 90.0f, 1e-3f);
    ASSERT_EQ(arrow->transform().childCount(), 1);

    const Template* t = Resources::Load<Template>("Prefabs/Arrow");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Resources::Load<Template>("Prefabs/Arrow"), t);  // loaded once
    // Loading the scene has already journaled its own hooks; without this they would stand in
    // front of the copy's.
    Journal().clear();
    SceneObject* copy = Instantiate(*t, {5, 5, 0}, QuatFromZ(0));
    // The whole copy exists before its first creation hook.
    EXPECT_EQ(Journal(), (Lines{"arrow.create", "arrow.enable", "tip.create", "tip.enable"}));
    // Different pointers show that the copy got a Recorder of its own and does not share the one
    // in the scene.
    EXPECT_NE(copy->GetComponent<Recorder>(), arrow->GetComponent<Recorder>());
    EXPECT_FLOAT_EQ(copy->transform().position().x, 5.0f);

    EXPECT_EQ(Resources::Load<Template>("Prefabs/Missing"), nullptr);
    // Asked for twice on purpose: both calls give null, but the warning is logged once for the
    // path.
    EXPECT_EQ(Resources::Load<Template>("Prefabs/Missing"), nullptr);
    EXPECT_EQ(run.LogCount(LogLevel::Warning, "Missing resource: Prefabs/Missing"), 1);
}

TEST_F(Scenes_, ReloadDestroysEverythingButSurvivors) {
    ASSERT_TRUE(run.app().scenes().LoadNow("First"));
    run.Step();
    SceneObject* keeper = run.world().Find("Keeper");
    auto* keeperRecorder = keeper->GetComponent<Recorder>();
    // Only creation and destruction matter here, so update recording is turned off for the keeper
    // and then for the recorders gathered from the roots. Otherwise the step below would mix
    // update lines into the expected order.
    keeperRecorder->recordUpdates = false;
    std::vector<Recorder*> all;
    for (auto* r : run.world().roots()) r->object().GetComponentsInChildren(all, true);
    for (auto* r : all) r->recordUpdates = false;
    Journal().clear();

    // Naming the scene that is already active is a real reload: its objects are torn down and
    // built again.
    run.app().scenes().Load("First");
    run.Step();
    // The old scene's objects went (children first); the new scene's came; the keeper stayed.
    EXPECT_EQ(Journal(), (Lines{"tip.disable", "tip.destroy", "arrow.disable", "arrow.destroy", "e1.disable",
                                "e1.destroy", "keeper.create", "keeper.enable", "e1.create", "e1.enable", "arrow.create", "arrow.enable", "tip.create",
                                "tip.enable"}));
    // Pointer equality proves that this is the same object and not a rebuilt twin. Find returns
    // the old keeper although the reloaded scene adds another of the same name.
    EXPECT_EQ(run.world().Find("Keeper"), keeper);
    EXPECT_EQ(keeper->GetComponent<Recorder>(), keeperRecorder);
    // The reloaded scene brings its own Keeper; removing such copies is the survivor's own business.
    int keepers = 0;
    for (auto* r : run.world().roots()) keepers += r->object().name() == "Keeper";
    EXPECT_EQ(keepers, 2);
    // One for LoadNow and one for the reload.
    EXPECT_EQ(run.app().scenes().loadCount(), 2);
}

TEST_F(Scenes_, BackgroundLoadHoldsAtNinetyPercentUntilAllowed) {
    AsyncLoad load = run.app().scenes().LoadAsync("Second");
    ASSERT_TRUE(load);
    // Held before the first step, so no frame can activate the scene early.
    load.SetAllowSceneActivation(false);
    float last = 0;
    for (int i = 0; i < 10; ++i) {
        run.Step();
        // Progress may stand still but never falls, and it stops at 0.9 for as long as activation
        // is held.
        EXPECT_GE(load.progress(), last);
        EXPECT_LE(load.progress(), 0.9f);
        last = load.progress();
    }
    EXPECT_FLOAT_EQ(load.progress(), 0.9f);
    EXPECT_FALSE(load.isDone());
    EXPECT_EQ(run.world().Find("Fresh"), nullptr);
    load.SetAllowSceneActivation(true);
    // One step after permission is enough to build the scene and take progress from 0.9 to 1.
    run.Step();
    EXPECT_TRUE(load.isDone());
    EXPECT_FLOAT_EQ(load.progress(), 1.0f);
    EXPECT_NE(run.world().Find("Fresh"), nullptr);
}

TEST_F(Scenes_, BackgroundLoadHandlesStayValidWhenAnotherLoadTakesOver) {
    AsyncLoad first = run.app().scenes().LoadAsync("Second");
    first.SetAllowSceneActivation(false);
    run.Step();
    // The later load takes the place of the first; the first handle still answers.
    AsyncLoad second = run.app().scenes().LoadAsync("First");
    // Copied while the load is still running, yet it reports the finish later: copies of a handle
    // follow the same load.
    const AsyncLoad copy = second;
    for (int i = 0; i < 5; ++i) run.Step();
    EXPECT_TRUE(second.isDone());
    EXPECT_TRUE(copy.isDone());
    EXPECT_FLOAT_EQ(copy.progress(), 1.0f);
    // The replaced load never finishes. Its progress stays at the 0.3 its single step reached, and
    // it does not add to the load count.
    EXPECT_FALSE(first.isDone());
    EXPECT_FLOAT_EQ(first.progress(), 0.3f);
    EXPECT_FALSE(first.allowSceneActivation());
    EXPECT_EQ(run.app().scenes().activeName(), "First");
    EXPECT_EQ(run.app().scenes().loadCount(), 1);

    // No scene at that index, or no application: an empty handle.
    for (const AsyncLoad& empty : {run.app().scenes().LoadAsync(7), AsyncLoad()}) {
        // An empty handle tests false but can still be queried: it answers not done, with progress
        // 0.
        EXPECT_FALSE(empty);
        EXPECT_FALSE(empty.isDone());
        EXPECT_FLOAT_EQ(empty.progress(), 0.0f);
    }
}

TEST_F(Scenes_, BrokenScenesKeepTheCurrentOne) {
    ASSERT_TRUE(run.app().scenes().LoadNow("Second"));
    EXPECT_FALSE(run.app().scenes().LoadNow("Nowhere"));
    EXPECT_EQ(run.LogCount(LogLevel::Error, "Scene not found: Nowhere"), 1);
    // Fresh comes from Second, so finding it shows that the failed load left the world untouched.
    EXPECT_NE(run.world().Find("Fresh"), nullptr);
}

// A background load parses its scene and the templates it names on a worker: the scene built from
// them is the one a plain read builds, a damaged file is refused with the same reason, and nothing
// read ahead outlives the load (or the program that started it).
TEST_F(Scenes_, ABackgroundLoadReadsItsFilesAheadAndLeavesNoneBehind) {
    AsyncLoad load = run.app().scenes().LoadAsync("First");
    // Holding activation keeps the parsed files waiting so they can be counted. The poll below
    // steps no frames, so the count can only rise through the worker; it gives up after 500 waits
    // of 10 ms, about five seconds.
    load.SetAllowSceneActivation(false);
    // The scene is parsed once its template is asked for too.
    for (int i = 0; i < 500 && JsonPrefetch::waiting() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(JsonPrefetch::waiting(), 2u);
    for (int i = 0; i < 3; ++i) run.Step();
    load.SetAllowSceneActivation(true);
    run.Step();
    ASSERT_TRUE(load.isDone());
    SceneObject* arrow = run.world().Find("Arrow");
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->tag(), "Arrow");
    EXPECT_FLOAT_EQ(arrow->transform().position().y, 3.0f);
    EXPECT_EQ(arrow->transform().childCount(), 1);
    // Building the scene used up both files, the scene's and the template's.
    EXPECT_EQ(JsonPrefetch::waiting(), 0u);

    // The process id keeps test runs going on at the same time out of each other's folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("flapstrike-scene-ahead-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "Scenes");
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before the second application reads them.
    std::ofstream(dir / "Scenes" / "build.json") << R"({"scenes": ["Broken"]})";
    // Cut off inside a string, so parsing has to fail.
    std::ofstream(dir / "Scenes" / "Broken.json") << R"({"objects": [{"name": "Cut)";
    {
        // The inner block ends the second application at its closing brace, before the count of
        // waiting files is checked again.
        AppConfig c;
        c.assets = dir;
        HeadlessRun other(c);
        // The handle is dropped at once; the load goes on without it, and its failure shows on the
        // application.
        other.app().scenes().LoadAsync("Broken");
        other.Step(5);
        EXPECT_TRUE(other.app().failed());
        EXPECT_NE(other.app().failure().find("is not valid JSON"), std::string::npos) << other.app().failure();
        // Another load begun and never finished: its files go with the program.
        other.app().scenes().LoadAsync("Broken").SetAllowSceneActivation(false);
    }
    EXPECT_EQ(JsonPrefetch::waiting(), 0u);
    std::filesystem::remove_all(dir);
}
