// The world calls a hook only on live components that override it, in creation order, however the
// components came alive; changes made by a hook take effect within the same pass without skipping
// or repeating anyone.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/app/Headless.h"
#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

using namespace engine;
using Lines = std::vector<std::string>;

namespace {

// One log shared by the components in these tests. It is a function-local static, so it outlives a
// single test and has to be cleared before each use, and hooks append through the returned
// reference.
Lines& Calls() {
    static Lines c;
    return c;
}

// Updates only; what it does in its update is up to the test.
class Ticker : public Component {
    ENGINE_COMPONENT(Ticker)
public:
    std::string label;
    std::function<void()> onUpdate;
    void OnUpdate() override {
        // The label is logged before the callback runs, so a component that switches itself off in
        // its callback still shows up in that frame.
        Calls().push_back(label);
        // Calling an empty std::function throws, so a Ticker without a callback stops here.
        if (onUpdate) onUpdate();
    }
};

// Late updates and focus only.
class Follower : public Component {
    ENGINE_COMPONENT(Follower)
public:
    void OnLateUpdate() override { Calls().push_back("late"); }
    void OnFocus(bool) override { Calls().push_back("focus"); }
};

// No per-frame hook at all.
class Quiet : public Component {
    ENGINE_COMPONENT(Quiet)
};

class HookLists : public ::testing::Test {
protected:
    void SetUp() override { Calls().clear(); }
    // Sets the object's active state before adding the Ticker, so with active false the component
    // is added to an object that is already off and first comes alive when a test activates it.
    Ticker* Make(const std::string& label, bool active = true) {
        SceneObject* o = run.world().CreateObject(label);
        o->SetActive(active);
        auto* t = o->AddComponent<Ticker>();
        t->label = label;
        return t;
    }
    // Clears the log before stepping, so the returned copy holds the lines of exactly one frame
    // and can be compared as a whole.
    Lines Frame() {
        Calls().clear();
        run.Step();
        return Calls();
    }
    HeadlessRun run;
};

}  // namespace

TEST_F(HookLists, OnlyLiveComponentsThatOverrideAHookAreOnItsList) {
    World& w = run.world();
    std::vector<SceneObject*> pool;
    // Each object is switched off only after its components were added, so all 200 were active for
    // a moment before the first step. None of them may remain on a list.
    for (int i = 0; i < 200; ++i) {
        SceneObject* o = w.CreateObject("Pooled");
        o->AddComponent<Ticker>()->label = "p";
        o->AddComponent<Follower>();
        o->AddComponent<Quiet>();
        o->SetActive(false);
        pool.push_back(o);
    }
    run.Step();
    EXPECT_EQ(w.liveCount(kHookUpdate), 0u);
    EXPECT_EQ(w.liveCount(kHookLateUpdate), 0u);

    for (int i = 0; i < 3; ++i) pool[static_cast<std::size_t>(i)]->SetActive(true);
    run.Step();  // their first frame
    EXPECT_EQ(w.liveCount(kHookUpdate), 3u);
    EXPECT_EQ(w.liveCount(kHookLateUpdate), 3u);
    EXPECT_EQ(w.liveCount(kHookFocus), 3u);
    EXPECT_EQ(w.liveCount(kHookPhysicsStep), 0u);  // nobody overrides it

    // Disabling one component shortens its list at once, without a step, from 3 to 2. The Follower
    // on the same object is unaffected, so late updates stay at 3.
    pool[0]->GetComponent<Ticker>()->SetEnabled(false);
    EXPECT_EQ(w.liveCount(kHookUpdate), 2u);
    EXPECT_EQ(w.liveCount(kHookLateUpdate), 3u);
    // Destroying the object takes both of its components off: after the step updates go from 2 to
    // 1 and late updates from 3 to 2.
    w.Destroy(pool[1]);
    run.Step();
    EXPECT_EQ(w.liveCount(kHookUpdate), 1u);
    EXPECT_EQ(w.liveCount(kHookLateUpdate), 2u);
    // Only pool[0]'s Follower is left after this, because its Ticker was disabled above. That
    // gives the single "late" line of the last check.
    pool[2]->SetActive(false);
    EXPECT_EQ(w.liveCount(kHookUpdate), 0u);
    EXPECT_EQ(w.liveCount(kHookLateUpdate), 1u);
    EXPECT_EQ(Frame(), (Lines{"late"}));
}

TEST_F(HookLists, ComponentsRunInCreationOrderWhateverOrderTheyCameAliveIn) {
    Ticker* a = Make("a", false);
    Ticker* b = Make("b", false);
    Ticker* c = Make("c", false);
    // Activation order is c, a and, one frame later, b. The expected order a, b, c can therefore
    // come only from creation order.
    c->object().SetActive(true);
    a->object().SetActive(true);
    run.Step();
    b->object().SetActive(true);
    run.Step();
    EXPECT_EQ(Frame(), (Lines{"a", "b", "c"}));
    // Leaving and rejoining must not move anyone to the end: a and b both go off and on again
    // between two frames and still run ahead of c.
    b->SetEnabled(false);
    a->object().SetActive(false);
    a->object().SetActive(true);
    b->SetEnabled(true);
    EXPECT_EQ(Frame(), (Lines{"a", "b", "c"}));
}

// One change made in the middle of an update pass, with the labels expected in that frame and in
// the one after it.
struct MidPassCase {
    const char* what;
    // Called from b's update with a, b, c, d (created in that order, all live).
    std::function<void(Ticker&, Ticker&, Ticker&, Ticker&)> change;
    Lines thisFrame;
    Lines nextFrame;
};

class HookListsMidPass : public HookLists, public ::testing::WithParamInterface<MidPassCase> {};

TEST_P(HookListsMidPass, AChangeMadeByAHookTakesEffectWithoutSkippingOrRepeating) {
    Ticker* a = Make("a");
    Ticker* b = Make("b");
    Ticker* c = Make("c");
    Ticker* d = Make("d");
    run.Step();
    // b can update in both measured frames, but the change must happen only in the first.
    bool once = true;
    b->onUpdate = [&] {
        if (once) GetParam().change(*a, *b, *c, *d);
        once = false;
    };
    // The first call sees the frame in which the change is made, the second shows whether the
    // lists were left in order.
    EXPECT_EQ(Frame(), GetParam().thisFrame) << GetParam().what;
    EXPECT_EQ(Frame(), GetParam().nextFrame) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, HookListsMidPass,
    ::testing::Values(
        MidPassCase{"a later one disabled", [](Ticker&, Ticker&, Ticker& c, Ticker&) { c.SetEnabled(false); },
                    {"a", "b", "d"}, {"a", "b", "d"}},
        MidPassCase{"an earlier one and itself switched off",
                    [](Ticker& a, Ticker& b, Ticker&, Ticker&) {
                        // a has already run and b is running now, so both stay in this frame's
                        // lines. c and d must still get their turn although two entries before
                        // them went off.
                        a.object().SetActive(false);
                        b.object().SetActive(false);
                    },
                    {"a", "b", "c", "d"}, {"c", "d"}},
        MidPassCase{"an earlier one switched off and on again",
                    [](Ticker& a, Ticker&, Ticker&, Ticker&) {
                        // a had its turn before b, so coming back must not give it a second one in
                        // this frame, and it must still be first in the next.
                        a.SetEnabled(false);
                        a.SetEnabled(true);
                    },
                    {"a", "b", "c", "d"}, {"a", "b", "c", "d"}},
        MidPassCase{"a later one destroyed", [](Ticker&, Ticker&, Ticker& c, Ticker&) { c.object().world().Destroy(&c); },
                    {"a", "b", "d"}, {"a", "b", "d"}},
        MidPassCase{"a disabled later one enabled again",
                    [](Ticker&, Ticker&, Ticker&, Ticker& d) {
                        // d has not been reached yet. Off and on again before its turn, it still
                        // runs exactly once.
                        d.SetEnabled(false);
                        d.SetEnabled(true);
                    },
                    {"a", "b", "c", "d"}, {"a", "b", "c", "d"}},
        MidPassCase{"a new component added", [](Ticker&, Ticker& b, Ticker&, Ticker&) {
                        // The new component is the latest created, so it runs after d, and its
                        // first update comes in the next frame, not in the pass that is under way.
                        b.object().AddComponent<Ticker>()->label = "e";
                    },
                    {"a", "b", "c", "d"}, {"a", "b", "c", "d", "e"}}),
    [](const auto& info) {
        // GoogleTest allows only letters, digits and underscores in these names. The case texts
        // contain spaces, so tests are called Case0, Case1 and so on, and the text goes into the
        // failure message instead.
        std::string name = "Case";
        name += std::to_string(info.index);
        return name;
    });
