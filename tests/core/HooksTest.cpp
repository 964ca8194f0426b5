/*
 * Checks when and in what order the world calls component hooks as objects are built, activated,
 * stepped, switched off and destroyed. Most tests set up objects in a headless run, cause one
 * change and compare the entire shared journal with an exact list of "label.hook" lines, so the
 * journal is cleared between phases. Small components declared between the tests act from inside a
 * hook, for example by searching the world, adding another component or destroying their own
 * object. Creation, enable and disable hooks run within the call that causes them, while
 * first-frame and update hooks need a step.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Recorder.h"
#include "engine/app/Headless.h"
#include "engine/core/Template.h"

using namespace engine;
using Lines = std::vector<std::string>;

namespace {
class Hooks : public ::testing::Test {
protected:
    void SetUp() override {
        // The scene texts below name this component by its kind, so it is registered before a test
        // builds a scene.
        RegisterRecorder();
        Journal().clear();
    }
    HeadlessRun run;
};

Recorder* Add(SceneObject* o, const std::string& label) {
    auto* r = o->AddComponent<Recorder>();
    r->label = label;  // set after the creation hook; the journal shows "?" for it
    return r;
}
}  // namespace

TEST_F(Hooks, SceneFileObjectsAllExistBeforeTheFirstCreationHookAndRunInTreeOrder) {
    // Covers four situations: two components on one object, a child object, an inactive object (C)
    // and a disabled component on an active object (D).
    const auto scene = nlohmann::json::parse(R"({"objects": [
        {"name": "A", "components": [{"kind": "Recorder", "label": "a1"}, {"kind": "Recorder", "label": "a2"}],
         "children": [{"name": "B", "components": [{"kind": "Recorder", "label": "b"}]}]},
        {"name": "C", "active": false, "components": [{"kind": "Recorder", "label": "c"}]},
        {"name": "D", "components": [{"kind": "Recorder", "label": "d", "enabled": false}]}
    ]})");
    ASSERT_TRUE(scene_file::BuildScene(run.world(), scene));
    // Each component is enabled right after its own creation, before the next one is created. The
    // disabled d is created but not enabled, and nothing at all is heard from c.
    EXPECT_EQ(Journal(), (Lines{"a1.create", "a1.enable", "a2.create", "a2.enable", "b.create", "b.enable", "d.create"}));

    Journal().clear();
    run.Step();
    // A frame goes hook by hook, not component by component: all starts come first, then all
    // updates, then all late updates, each in tree order.
    EXPECT_EQ(Journal(), (Lines{"a1.start", "a2.start", "b.start", "a1.update", "a2.update", "b.update", "a1.late",
                                "a2.late", "b.late"}));

    // The inactive object gets its creation hook only when first activated, its first frame the frame after.
    Journal().clear();
    SceneObject* c = run.world().roots()[1]->object().name() == "C" ? &run.world().roots()[1]->object() : nullptr;
    ASSERT_NE(c, nullptr);
    // Activation runs the creation and enable hooks inside this call. No step is needed for them.
    c->SetActive(true);
    EXPECT_EQ(Journal(), (Lines{"c.create", "c.enable"}));
    // A disabled component gets no first frame and no updates until enabled.
    auto* d = run.world().roots()[2]->object().GetComponent<Recorder>();
    std::vector<Recorder*> all;
    for (const auto& r : run.world().roots()) r->object().GetComponentsInChildren(all, true);
    // Silences the updates of a1, a2 and b, so the following lists show only what c and d do.
    for (auto* rec : all) rec->recordUpdates = rec->label == "c" || rec->label == "d";
    Journal().clear();
    run.Step();
    EXPECT_EQ(Journal(), (Lines{"c.start", "c.update", "c.late"}));
    Journal().clear();
    d->SetEnabled(true);
    run.Step();
    // d.enable comes from the call itself and d.start from the step. c started a frame earlier, so
    // it only updates, and it stays ahead of d because its root comes first.
    EXPECT_EQ(Journal(), (Lines{"d.enable", "d.start", "c.update", "d.update", "c.late", "d.late"}));
}

namespace {
// Looks for another object of the scene from its creation hook, as the game's registry does.
struct Seeker : Component {
    ENGINE_COMPONENT(Seeker)
public:
    std::string target = "Last";
    void Load(const nlohmann::json& p) override {
        // The base class reads its part first. A missing "target" key leaves the current value in
        // place.
        Component::Load(p);
        target = p.value("target", target);
    }
    void OnCreate() override {
        SceneObject* found = object().world().Find(target);
        Journal().push_back(found ? "found " + target : "missed " + target);
        // Only a target that already carries a Recorder gets a second one. Its creation and enable
        // hooks run inside AddComponent, so they are journaled with the label "?" before "added"
        // is assigned.
        if (found && found->GetComponent<Recorder>()) found->AddComponent<Recorder>()->label = "added";
    }
};
}  // namespace

TEST_F(Hooks, ACreationHookFindsObjectsOfLaterRootsAndOfItsOwnSubtree) {
    ComponentRegistry::Register<Seeker>();
    // First looks for a later root and Child for an object below itself. Both searches succeed
    // only if the whole tree exists before the first hook runs. Grandchild has no Recorder, so
    // finding it adds nothing.
    const auto scene = nlohmann::json::parse(R"({"objects": [
        {"name": "First", "components": [{"kind": "Seeker", "target": "Last"}],
         "children": [{"name": "Child", "components": [{"kind": "Seeker", "target": "Grandchild"}],
                       "children": [{"name": "Grandchild"}]}]},
        {"name": "Off", "active": false},
        {"name": "Last", "components": [{"kind": "Recorder", "label": "last"}]}
    ]})");
    ASSERT_TRUE(scene_file::BuildScene(run.world(), scene));
    // The component added to "Last" runs its hooks at once; the scene's own ones follow in tree order.
    EXPECT_EQ(Journal(), (Lines{"found Last", "?.create", "?.enable", "found Grandchild", "last.create",
                                "last.enable"}));
    Journal().clear();
    // The same holds when a subtree is switched on later.
    SceneObject* off = run.world().roots()[1] == nullptr ? nullptr : &run.world().roots()[1]->object();
    ASSERT_EQ(off->name(), "Off");
    // The parent is inactive, so the hooks of anything added below it wait. That leaves time to
    // set the target on the next line and to create Deep after the component that looks for it.
    SceneObject* inner = run.world().CreateObject("Inner", &off->transform());
    inner->AddComponent<Seeker>()->target = "Deep";
    run.world().CreateObject("Deep", &inner->transform());
    EXPECT_TRUE(Journal().empty());
    // Find passes over inactive objects, so Deep must already count as active when Inner's
    // creation hook searches for it.
    off->SetActive(true);
    EXPECT_EQ(Journal(), (Lines{"found Deep"}));
}

TEST_F(Hooks, AddingAtRunTimeRunsCreationAtOnceOnlyOnActiveObjects) {
    SceneObject* active = run.world().CreateObject("Active");
    SceneObject* inactive = run.world().CreateObject("Inactive");
    inactive->SetActive(false);
    Add(active, "x");
    EXPECT_EQ(Journal(), (Lines{"?.create", "?.enable"}));
    Journal().clear();
    // On an inactive object the creation hook has not run when AddComponent returns. The label set
    // next is therefore already in place for it, and the journal later shows "y.create" instead of
    // "?.create".
    Recorder* later = inactive->AddComponent<Recorder>();
    later->label = "y";
    later->recordUpdates = false;
    run.Step(3);
    // Three steps give one start and three pairs of update and late update for x, and nothing for
    // the inactive y.
    EXPECT_EQ(Journal(), (Lines{"x.start", "x.update", "x.late", "x.update", "x.late", "x.update", "x.late"}));
    Journal().clear();
    active->GetComponent<Recorder>()->recordUpdates = false;
    inactive->SetActive(true);
    run.Step();
    EXPECT_EQ(Journal(), (Lines{"y.create", "y.enable", "y.start"}));
}

namespace {
// Adds a component from its own creation hook. The begin and end lines show whether the inner
// hooks run inside that call or are put off until it returns.
struct Outer : Component {
    ENGINE_COMPONENT(Outer)
public:
    void OnCreate() override {
        Journal().push_back("outer.create.begin");
        auto* inner = object().AddComponent<Recorder>();
        inner->label = "inner";
        Journal().push_back("outer.create.end");
    }
    void OnEnable() override { Journal().push_back("outer.enable"); }
};
}  // namespace

TEST_F(Hooks, CreationInsideCreationRunsAtOnce) {
    run.world().CreateObject("O")->AddComponent<Outer>();
    // The inner component is created and enabled between the outer begin and end lines. The outer
    // enable hook waits until the outer creation hook has returned.
    EXPECT_EQ(Journal(), (Lines{"outer.create.begin", "?.create", "?.enable", "outer.create.end", "outer.enable"}));
}

namespace {
struct Looper : Component {
    ENGINE_COMPONENT(Looper)
public:
    int ticks = 0;
    // Endless on purpose, so only a stop from outside can finish it. ticks rises once at the start
    // and once for each frame after that.
    Routine Loop() {
        for (;;) {
            ++ticks;
            co_await NextFrame();
        }
    }
};
}  // namespace

TEST_F(Hooks, DeactivationStopsRoutinesAndCallsDisableOnTheWholeSubtree) {
    SceneObject* parent = run.world().CreateObject("P");
    SceneObject* child = run.world().CreateObject("C", &parent->transform());
    auto* looper = child->AddComponent<Looper>();
    auto* rec = Add(child, "r");
    rec->recordUpdates = false;
    RoutineHandle h = looper->StartRoutine(looper->Loop());
    run.Step(3);
    // One tick comes from StartRoutine itself, which runs to the first wait, and three from the
    // steps.
    EXPECT_EQ(looper->ticks, 4);
    Journal().clear();
    // Only the parent's own flag changes. The child keeps activeSelf but is no longer active in
    // the hierarchy, which is enough to stop its routine and call its disable hook at once.
    parent->SetActive(false);
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    EXPECT_TRUE(h.finished());
    EXPECT_EQ(Journal(), (Lines{"r.disable"}));
    run.Step(3);
    EXPECT_EQ(looper->ticks, 4);
    parent->SetActive(true);
    run.Step(3);
    EXPECT_EQ(looper->ticks, 4);  // stopped routines do not come back
    // Starting on an inactive object is refused with a warning.
    parent->SetActive(false);
    // The refused start returns an empty handle.
    EXPECT_TRUE(looper->StartRoutine(looper->Loop()).empty());
    EXPECT_EQ(run.LogCount(LogLevel::Warning, "inactive"), 1);
}

namespace {
struct SelfDestroyer : Component {
    ENGINE_COMPONENT(SelfDestroyer)
public:
    bool destroyNow = false;
    void OnUpdate() override {
        if (destroyNow) {
            // The lines after this still use the component and its world, which works only because
            // the object stays alive until the end of the frame.
            object().world().Destroy(&object());
            destroyNow = false;
            Journal().push_back(object().world().Find("Victim") ? "still-found" : "gone");
        }
    }
};
}  // namespace

TEST_F(Hooks, DestroyIsDeferredToTheEndOfTheFrame) {
    SceneObject* victim = run.world().CreateObject("Victim");
    auto* killer = victim->AddComponent<SelfDestroyer>();
    SceneObject* child = run.world().CreateObject("Child", &victim->transform());
    Add(child, "child")->recordUpdates = false;
    run.Step();
    Journal().clear();
    killer->destroyNow = true;
    run.Step();
    // Victim is still found right after Destroy. Its child goes with it at the end of the same
    // frame, disabled first and then destroyed.
    EXPECT_EQ(Journal(), (Lines{"still-found", "child.disable", "child.destroy"}));
    EXPECT_EQ(run.world().Find("Victim"), nullptr);
    EXPECT_EQ(run.world().objectCount(), 0u);
}

TEST_F(Hooks, DestroyingOneComponentKeepsTheObject) {
    SceneObject* o = run.world().CreateObject("O");
    auto* a = Add(o, "a");
    auto* b = Add(o, "b");
    a->recordUpdates = b->recordUpdates = false;
    run.Step();
    Journal().clear();
    run.world().Destroy(a);
    EXPECT_EQ(o->GetComponent<Recorder>(), b);  // a destroyed component is no longer found
    run.Step();
    // The hooks of a have run by the end of the step, while b gets none and stays as the object's
    // one remaining component.
    EXPECT_EQ(Journal(), (Lines{"a.disable", "a.destroy"}));
    EXPECT_EQ(o->components().size(), 1u);
}

TEST_F(Hooks, FocusReachesEveryLiveComponent) {
    Add(run.world().CreateObject("A"), "a")->recordUpdates = false;
    SceneObject* off = run.world().CreateObject("Off");
    // Silencing updates does not silence focus, so the missing "off" lines in the result are due
    // to the object being inactive.
    Add(off, "off")->recordUpdates = false;
    off->SetActive(false);
    run.Step();
    Journal().clear();
    run.Focus(false);
    run.Step();
    run.Focus(true);
    run.Step();
    EXPECT_EQ(Journal(), (Lines{"a.focus0", "a.focus1"}));
}

namespace {
// Carries only a number, which tells the tests which of several components a search returned.
struct Marker : Component {
    ENGINE_COMPONENT(Marker)
public:
    int id = 0;
};
}  // namespace

TEST_F(Hooks, ComponentSearchOrderOnParentsAndChildren) {
    World& w = run.world();
    // The tree is Root with children A and B, and A1 below A. A1 holds 11 and B holds 2; Root gets
    // 1 further down.
    SceneObject* root = w.CreateObject("Root");
    SceneObject* a = w.CreateObject("A", &root->transform());
    SceneObject* a1 = w.CreateObject("A1", &a->transform());
    SceneObject* b = w.CreateObject("B", &root->transform());
    a1->AddComponent<Marker>()->id = 11;
    b->AddComponent<Marker>()->id = 2;
    // Depth first: A's subtree comes before the later sibling B.
    EXPECT_EQ(root->GetComponentInChildren<Marker>()->id, 11);
    // Switching A off hides A1 below it as well, so the search goes on to B and returns 2. Passing
    // true includes inactive objects and gives 11 again.
    a->SetActive(false);
    EXPECT_EQ(root->GetComponentInChildren<Marker>()->id, 2);
    EXPECT_EQ(root->GetComponentInChildren<Marker>(true)->id, 11);
    a->SetActive(true);
    root->AddComponent<Marker>()->id = 1;
    EXPECT_EQ(root->GetComponentInChildren<Marker>()->id, 1);  // self first
    // The search upwards also starts at the object itself: A1 finds its own 11, while A has no
    // Marker and gets Root's 1.
    EXPECT_EQ(a1->GetComponentInParent<Marker>()->id, 11);
    EXPECT_EQ(a->GetComponentInParent<Marker>()->id, 1);
    std::vector<Marker*> all;
    root->GetComponentsInChildren(all);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->id, 1);
    EXPECT_EQ(all[1]->id, 11);
    EXPECT_EQ(all[2]->id, 2);
}
