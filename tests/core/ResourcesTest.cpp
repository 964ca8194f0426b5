// Who owns what the resource store loaded: the application that was running, until it is gone.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string_view>

#include "engine/app/Headless.h"
#include "engine/assets/Resources.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneObject.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// A resource kind that counts its loads and the copies alive, and remembers its folder.
struct Counted : Resource {
    // Both counters are shared by every test in the process, so the fixture sets them back to zero
    // before each one.
    static inline int loads = 0;
    static inline int alive = 0;
    fs::path from;
    Counted() { ++alive; }
    ~Counted() override { --alive; }
    static std::unique_ptr<Counted> LoadResource(const fs::path& root, std::string_view path) {
        // Counted before the check for Missing, so a failed search is a load too. That is how the
        // tests can see whether a missing resource is searched for again.
        ++loads;
        if (path == "Missing") return nullptr;
        auto c = std::make_unique<Counted>();
        // Records the root in use at load time, which later tells which store a copy came from.
        c->from = root;
        return c;
    }
};

// Holds a resource the way scene components do, and checks in its last hook that it still reads.
class Holder : public Component {
    ENGINE_COMPONENT(Holder)
public:
    // A borrowed pointer: the store owns the resource, so it must outlive this component.
    const Counted* held = nullptr;
    static inline int destroyedReading = 0;
    void OnDestroy() override {
        // Adds one only if the path still reads back correctly, which shows the resource was there
        // when the object was destroyed.
        if (held && held->path() == "Held") ++destroyedReading;
    }
};

AppConfig RootedAt(const fs::path& root) {
    AppConfig c;
    c.assets = root;
    return c;
}

class ResourceOwnership : public ::testing::Test {
protected:
    void SetUp() override {
        Counted::loads = 0;
        Counted::alive = 0;
        Holder::destroyedReading = 0;
        previousRoot_ = Resources::root();
        Resources::SetRoot("outside");
    }
    // Changing the root also drops what the test left in the outside store. Those copies lower the
    // alive count now, before the next SetUp clears it.
    void TearDown() override { Resources::SetRoot(previousRoot_); }
    fs::path previousRoot_;
};

}  // namespace

TEST_F(ResourceOwnership, AnApplicationLoadsIntoItsOwnStoreAndFreesItWhenItEnds) {
    // No application is running yet, so this goes into the store that exists outside of them.
    const Counted* outside = Resources::Load<Counted>("Shared");
    ASSERT_NE(outside, nullptr);
    EXPECT_EQ(outside->from, "outside");
    {
        HeadlessRun run(RootedAt("first"));
        EXPECT_EQ(Resources::root(), "first");
        EXPECT_EQ(Resources::loadedCount(), 0u) << "nothing from before the application";
        const Counted* shared = Resources::Load<Counted>("Shared");
        ASSERT_NE(shared, nullptr);
        EXPECT_NE(shared, outside);
        EXPECT_EQ(shared->from, "first");
        EXPECT_EQ(Resources::Load<Counted>("Shared"), shared) << "loaded once";
        EXPECT_EQ(Resources::Load<Counted>("Missing"), nullptr);
        EXPECT_EQ(Resources::Load<Counted>("Missing"), nullptr);
        // The three are Shared from outside, Shared from first, and a single search for Missing;
        // the repeated requests add none.
        EXPECT_EQ(Counted::loads, 3) << "a missing resource is looked for once";
        EXPECT_EQ(run.LogCount(LogLevel::Warning, "Missing resource: Missing"), 1);
        // Still readable when the scene's objects go with the application.
        run.world().CreateObject("Keeper")->AddComponent<Holder>()->held = Resources::Load<Counted>("Held");
        // One outside copy, this application's Shared, and Held. Missing never created an object.
        EXPECT_EQ(Counted::alive, 3);
    }
    EXPECT_EQ(Holder::destroyedReading, 1);
    EXPECT_EQ(Counted::alive, 1) << "the application's resources went with it";
    EXPECT_EQ(Resources::root(), "outside");
    EXPECT_EQ(Resources::Load<Counted>("Shared"), outside) << "the store from before is current again";

    // An application without a folder of its own reads from the current one.
    {
        HeadlessRun run;
        EXPECT_EQ(Resources::root(), "outside");
        // The folder is shared but the store is not, so the application loads a copy of its own.
        EXPECT_NE(Resources::Load<Counted>("Shared"), outside);
    }
    EXPECT_EQ(Counted::alive, 1);
}

TEST_F(ResourceOwnership, AnotherRootForgetsWhatTheOldOneGave) {
    ASSERT_NE(Resources::Load<Counted>("Shared"), nullptr);
    EXPECT_EQ(Resources::Load<Counted>("Missing"), nullptr);
    // Setting the root it already has must change nothing, or pointers handed out earlier would
    // dangle.
    Resources::SetRoot("outside");
    EXPECT_EQ(Counted::alive, 1) << "the same root keeps what it loaded";
    Resources::SetRoot("elsewhere");
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_EQ(Resources::loadedCount(), 0u);
    const Counted* again = Resources::Load<Counted>("Shared");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->from, "elsewhere");
    EXPECT_EQ(Resources::Load<Counted>("Missing"), nullptr);
    // Two loads per root: Shared and Missing from outside, then both again from elsewhere. The
    // remembered miss is dropped along with the loaded resources.
    EXPECT_EQ(Counted::loads, 4) << "a resource missing from the old root is looked for in the new one";
}

TEST_F(ResourceOwnership, ApplicationsInsideApplicationsKeepTheirStoresApart) {
    // Held by pointer so that the test can end this application itself and then look at what
    // remains.
    auto outer = std::make_unique<HeadlessRun>(RootedAt("outer"));
    const Counted* outerShared = Resources::Load<Counted>("Shared");
    {
        HeadlessRun inner(RootedAt("inner"));
        const Counted* innerShared = Resources::Load<Counted>("Shared");
        ASSERT_NE(innerShared, nullptr);
        EXPECT_EQ(innerShared->from, "inner");
        // One copy of Shared in each application's store.
        EXPECT_EQ(Counted::alive, 2);
    }
    EXPECT_EQ(Counted::alive, 1);
    EXPECT_EQ(Resources::root(), "outer");
    EXPECT_EQ(Resources::Load<Counted>("Shared"), outerShared);
    EXPECT_EQ(outerShared->from, "outer");
    // This frees the copy outerShared points to, so the pointer must not be read from here on.
    outer.reset();
    // Nothing was loaded outside the applications in this test, so no copy is left.
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_EQ(Resources::root(), "outside");
}
