// Animator state machines driven through the application's frames: parameters, transitions,
// states by name and tag, clip events and time scale.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "engine/anim/AnimationEvent.h"
#include "engine/anim/Animator.h"
#include "engine/app/Headless.h"
#include "engine/app/StandardSystems.h"
#include "engine/assets/Resources.h"
#include "engine/core/SceneObject.h"
#include "engine/routine/Time.h"
#include "engine/ui/Image.h"

using namespace engine;

namespace {

// Answers every animation event by name; "ResetTimeScale" does what the game's countdown does.
class Receiver : public Component, public AnimationEventReceiver {
    // Sits on the same object as the animator, and the tests read its record of calls to learn
    // which clip events arrived and how often.
    ENGINE_COMPONENT(Receiver)
public:
    std::vector<std::string> calls;
    // The result tells the caller whether the event was taken. "Unknown" is turned down and left
    // out of the record, which lets a test see what happens to an event that nobody answers.
    bool OnAnimationEvent(const AnimationEvent& e) override {
        if (e.functionName == "Unknown") return false;
        calls.push_back(e.functionName);
        if (e.functionName == "ResetTimeScale") Time::SetTimeScale(1);
        return true;
    }
    int Count(const std::string& name) const { return static_cast<int>(std::count(calls.begin(), calls.end(), name)); }
};

// Gives the tests a fresh headless run with a Player object carrying the animator and the
// receiver, and two children whose rotation, scale and active flag show what the clips did. Going
// by the tests, layer 0 holds the bird's states, layer 1 the countdown and layer 2 a state that
// depends on "Lives".
class Animators : public ::testing::Test {
protected:
    // Static because it is called while the fixture is still being constructed, in the initializer
    // of run.
    static AppConfig Config() {
        AppConfig c;
        c.assets = ANIM_TEST_DATA;
        return c;
    }
    void SetUp() override {
        RegisterEngineComponents();
        InstallStandardSystems(run.app());
        bird = run.world().CreateObject("Player");
        wing = run.world().CreateObject("Wing", &bird->transform());
        number = run.world().CreateObject("Number", &bird->transform());
        receiver = bird->AddComponent<Receiver>();
        animator = bird->AddComponent<Animator>();
        controller = Resources::Load<AnimatorController>("Animators/Test");
        // A fatal failure here makes gtest skip the test body, so no test goes on with a null
        // controller.
        ASSERT_NE(controller, nullptr);
        animator->SetController(controller);
    }
    void TearDown() override {
        // The time scale is static state that outlives the run. One test ends with it at 0, and
        // without this the tests after it in the same process would start with time stopped.
        Time::SetTimeScale(1);
    }
    bool In(int layer, const char* state) const { return animator->GetCurrentAnimatorStateInfo(layer).IsName(state); }
    float Normalized(int layer) const { return animator->GetCurrentAnimatorStateInfo(layer).normalizedTime; }

    HeadlessRun run{Config()};
    SceneObject* bird = nullptr;
    SceneObject* wing = nullptr;
    SceneObject* number = nullptr;
    Receiver* receiver = nullptr;
    Animator* animator = nullptr;
    AnimatorController* controller = nullptr;
};

}  // namespace

TEST_F(Animators, TriggersAreConsumedOnceAndBoolsSwitchBothWays) {
    // The trigger is addressed by its hash here and the bools by their names, so both kinds of key
    // are exercised.
    const int onClick = Animator::StringToHash("OnClick");
    run.Step();
    EXPECT_TRUE(In(0, "Idle"));

    animator->SetTrigger(onClick);
    run.Step();
    EXPECT_TRUE(In(0, "Flap"));
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsTag("Animation"));
    EXPECT_TRUE(In(0, "Base Layer.Flap"));
    EXPECT_FALSE(animator->GetCurrentAnimatorStateInfo(0).IsTag("Idle"));
    // The flap lasts 0.5 s, so 0.55 s carries it past its end with a few frames to spare for the
    // transition back.
    run.StepSeconds(0.55f);
    EXPECT_TRUE(In(0, "Idle"));  // the flap ended by its exit time
    EXPECT_EQ(receiver->Count("FlapDone"), 1);
    run.StepSeconds(1);
    EXPECT_TRUE(In(0, "Idle"));  // the trigger was used up by the one flap

    // A trigger no transition can take yet waits; resetting it drops it.
    animator->SetTrigger(onClick);
    // Trigger and bool are now both set before the same step. The flap is taken first, and the
    // bool, which taking a transition does not clear, leads on to Worried once the flap is over.
    animator->SetBool("isPlayerWorried", true);
    run.Step();
    EXPECT_TRUE(In(0, "Flap"));  // transitions are tried in order
    run.StepSeconds(0.55f);
    EXPECT_TRUE(In(0, "Worried"));
    animator->SetTrigger(onClick);
    run.Step(3);
    EXPECT_TRUE(In(0, "Worried"));
    // The trigger is still pending after three frames in Worried. Left set, it would start a flap
    // as soon as the bird is back in Idle, which the last three frames of this part would show.
    animator->ResetTrigger(onClick);
    animator->SetBool("isPlayerWorried", false);
    run.Step();
    EXPECT_TRUE(In(0, "Idle"));
    run.Step(3);
    EXPECT_TRUE(In(0, "Idle"));

    // From any state, and not again while already there.
    animator->SetBool("isPlayerAlive", false);
    run.Step();
    EXPECT_TRUE(In(0, "Dead"));
    EXPECT_FALSE(wing->activeSelf());
    // If the any-state transition were taken again on each frame while the bool stays false, the
    // normalized time would keep falling back to 0 and could not get past 0.45.
    run.StepSeconds(0.5f);
    EXPECT_GT(Normalized(0), 0.45f);
}

TEST_F(Animators, PlayRestartsAStateAndClipsPoseTheObject) {
    run.StepSeconds(0.5f);
    // The idle clip takes 1 s and raises y by one unit per second: 0.5 s gives 0.5. After 1.25 s
    // in all the clip is 0.25 s into its second pass, so y is 0.25 again.
    EXPECT_NEAR(bird->transform().localPosition().y, 0.5f, 0.02f);
    run.StepSeconds(0.75f);
    EXPECT_NEAR(bird->transform().localPosition().y, 0.25f, 0.02f);  // the idle clip loops

    animator->Play("Flap", 0);
    // Play switches the state at once, so this holds before a frame has run.
    EXPECT_TRUE(In(0, "Flap"));
    EXPECT_FLOAT_EQ(Normalized(0), 0);
    run.StepSeconds(0.25f);
    // 0.25 s is half of the 0.5 s flap, where the wing stands at 45 degrees.
    EXPECT_NEAR(wing->transform().localEulerAngles().z, 45, 1);
    animator->Play("Flap", 0);  // again from its start
    run.Step();
    // One frame of 1/60 s in a 0.5 s clip is about 0.033. Had the second Play been ignored because
    // Flap was already current, this would be above 0.5.
    EXPECT_NEAR(Normalized(0), (1 / 60.0f) / 0.5f, 1e-4f);
    // The first flap was cut off halfway and the second is one frame old, so neither has reached
    // the event.
    EXPECT_EQ(receiver->Count("FlapDone"), 0);

    animator->Play("Missing", 0);
    EXPECT_EQ(run.LogCount(LogLevel::Warning, "has no state \"Missing\""), 1);
    // An unknown name leaves the current state alone instead of falling back to the default one.
    EXPECT_TRUE(In(0, "Flap"));
    animator->SetBool("NoSuchBool", true);
    // The same wrong name a second time must not add a second warning, or a call made on every
    // frame would flood the log.
    animator->SetBool("NoSuchBool", true);
    EXPECT_EQ(run.LogCount(LogLevel::Warning, "has no bool parameter \"NoSuchBool\""), 1);
    animator->SetBool("OnClick", true);  // a trigger is not a bool
    EXPECT_EQ(run.LogCount(LogLevel::Warning, "has no bool parameter \"OnClick\""), 1);
}

TEST_F(Animators, EventAtTheEndOfAClipFiresOncePerPass) {
    // The passes end at 1, 2 and 3 s, and the fourth is half done at 3.5 s.
    run.StepSeconds(3.5f);
    EXPECT_EQ(receiver->Count("Lap"), 3);  // the looping clip ended three times

    // An int condition with an exit time: the spinner restarts at the end of each pass.
    animator->SetInteger("Lives", 0);
    // This brings the total to 4.6 s, past the end of the fourth pass but short of the fifth.
    run.StepSeconds(1.1f);
    EXPECT_EQ(receiver->Count("Lap"), 4);
    EXPECT_LT(Normalized(2), 0.2f);

    // Events added at the clip's length, as the countdown does; adding it again changes nothing.
    AnimationClip* countdown = nullptr;
    // The pointer kept from this loop is borrowed: the clip belongs to the controller, and the
    // event added below changes that clip itself, not a copy made for this animator.
    for (const auto& clip : animator->runtimeAnimatorController()->animationClips()) {
        if (clip->name() == "CountDownAnimation") countdown = clip.get();
    }
    ASSERT_NE(countdown, nullptr);
    AnimationEvent e;
    e.functionName = "ResetTimeScale";
    // The event lies exactly on the clip's end, the edge where a pass could miss it or count it
    // twice.
    e.time = countdown->length();
    countdown->AddEvent(e);
    countdown->AddEvent(e);
    ASSERT_EQ(countdown->events().size(), 1u);
    animator->SetTrigger("PlayCountDown");
    // The countdown takes 3 s, so 3.1 s covers one whole pass. The second wait would catch a
    // repeat.
    run.StepSeconds(3.1f);
    EXPECT_EQ(receiver->Count("ResetTimeScale"), 1);
    run.StepSeconds(3.1f);
    EXPECT_EQ(receiver->Count("ResetTimeScale"), 1);  // not played again, not fired again
}

TEST_F(Animators, UnscaledStatesRunAtTimeScaleZeroAndScaledOnesWait) {
    run.StepSeconds(0.25f);
    // Taken before time stops, as the reference for what must stand still. The quarter second
    // before it makes sure that neither value is simply its starting one.
    const float idle = Normalized(0);
    const float y = bird->transform().localPosition().y;

    // The paused round: time stops, the countdown still plays and its end restores the time.
    AnimationEvent e;
    e.functionName = "ResetTimeScale";
    e.time = controller->FindClip("CountDownAnimation")->length();
    controller->FindClip("CountDownAnimation")->AddEvent(e);
    Time::SetTimeScale(0);
    animator->SetTrigger("PlayCountDown");
    run.Step();
    EXPECT_TRUE(In(1, "CountDownAnimation"));  // transitions are taken at time scale 0 too
    run.StepSeconds(1.5f);
    // 1.5 s of the 3 s countdown is 0.5, measured in unscaled time because the scale is 0.
    EXPECT_NEAR(Normalized(1), 0.5f, 0.02f);
    EXPECT_NEAR(number->transform().localScale().x, 0.5f, 0.02f);
    EXPECT_FLOAT_EQ(Normalized(0), idle);  // the scaled idle state did not move
    EXPECT_FLOAT_EQ(bird->transform().localPosition().y, y);
    EXPECT_EQ(Time::timeScale(), 0);
    // Together with the single step and the 1.5 s before, this makes about 3.07 s, just beyond the
    // countdown's end. Its event sets the scale back to 1, and from then on the idle state moves
    // again.
    run.StepSeconds(1.55f);
    EXPECT_EQ(receiver->Count("ResetTimeScale"), 1);
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_TRUE(In(1, "CountDownIdle"));
    run.StepSeconds(0.25f);
    EXPECT_GT(Normalized(0), idle + 0.2f);

    // The whole animator in unscaled time.
    animator->SetUpdateMode(Animator::UpdateMode::UnscaledTime);
    Time::SetTimeScale(0);
    const float before = Normalized(0);
    run.StepSeconds(0.25f);
    // Layer 0 stood still at scale 0 earlier in this test. Now it gains the full 0.25 s, so the
    // update mode applies to states that are not unscaled themselves.
    EXPECT_NEAR(Normalized(0), before + 0.25f, 0.02f);
}

TEST_F(Animators, EnablingAgainStartsOverUnlessTheStateIsKept) {
    animator->SetBool("isPlayerWorried", true);
    run.Step();
    EXPECT_TRUE(In(0, "Worried"));
    bird->SetActive(false);
    bird->SetActive(true);
    // No frame runs between switching the object off and on, so the reset happens in the
    // activation itself. The parameters go back to the controller's defaults as well: false for
    // the bool and 3 for "Lives".
    EXPECT_TRUE(In(0, "Idle"));
    EXPECT_FALSE(animator->GetBool("isPlayerWorried"));
    EXPECT_EQ(animator->GetInteger("Lives"), 3);

    animator->SetKeepStateOnDisable(true);
    animator->SetBool("isPlayerWorried", true);
    run.Step();
    bird->SetActive(false);
    run.Step(5);  // an inactive animator does not advance
    bird->SetActive(true);
    // Checked before another step on purpose: with the bool still set, a step from Idle would lead
    // to Worried anyway and hide a lost state.
    EXPECT_TRUE(In(0, "Worried"));
    EXPECT_TRUE(animator->GetBool("isPlayerWorried"));
}

TEST_F(Animators, EventsWithoutAReceiverAreReportedOnce) {
    AnimationEvent e;
    e.functionName = "Unknown";
    // In 2.1 s of the looping 1 s clip this time is passed twice, at 0.25 and 1.25 s, yet one
    // warning is expected. Player does have a receiver, but it turns this name down, and that
    // counts as having none.
    e.time = 0.25f;
    controller->FindClip("Idle")->AddEvent(e);
    run.StepSeconds(2.1f);
    EXPECT_EQ(run.LogCount(LogLevel::Warning, "Animation event \"Unknown\" on Player has no receiver"), 1);
}

TEST(AnimatorControllers, MalformedDocumentsAreRefusedWithTheReason) {
    // Pairs a document with a fragment of the error it must give. Matching a fragment leaves the
    // rest of the message free to change.
    const struct {
        const char* doc;
        const char* reason;
    } cases[] = {
        {R"({})", "at least one layer"},
        {R"({"layers": [{"states": []}]})", "at least one state"},
        {R"({"layers": [{"states": [{"name": "A", "clip": "Nope"}]}]})", "no clip \"Nope\""},
        {R"({"layers": [{"states": [{"name": "A", "transitions": [{"to": "B", "exitTime": 1}]}]}]})", "no state \"B\""},
        {R"({"layers": [{"states": [{"name": "A", "transitions": [{"to": "A"}]}]}]})", "conditions or an exit time"},
        {R"({"parameters": [{"name": "t", "type": "trigger"}],
             "layers": [{"states": [{"name": "A", "transitions": [{"to": "A", "conditions": [{"parameter": "t", "is": true}]}]}]}]})",
         "takes no comparison"},
        {R"({"parameters": [{"name": "f", "type": "float"}],
             "layers": [{"states": [{"name": "A", "transitions": [{"to": "A", "conditions": [{"parameter": "f", "equals": 1}]}]}]}]})",
         "greater or less"},
        {R"({"layers": [{"states": [{"name": "A", "transitions": [{"to": "A", "conditions": [{"parameter": "x"}]}]}]}]})",
         "no parameter \"x\""},
        {R"({"parameters": [{"name": "p", "type": "colour"}], "layers": [{"states": [{"name": "A"}]}]})", "bool, trigger, int or float"},
        {R"({"clips": [{"name": "C", "curves": [{"property": "wobble.x", "keys": [[0, 1]]}]}], "layers": [{"states": [{"name": "A"}]}]})",
         "unknown property"},
        {R"({"clips": [{"name": "C", "curves": [{"property": "position.x", "keys": []}]}], "layers": [{"states": [{"name": "A"}]}]})",
         "non-empty \"keys\""},
        {R"({"layers": [{"default": "Z", "states": [{"name": "A"}]}]})", "default state"},
        {R"({"layers": [{"states": [{"name": "A"}, {"name": "A"}]}]})", "defined twice"},
    };
    for (const auto& c : cases) {
        std::string error;
        // The documents are valid JSON, since parse would throw otherwise. What gets refused is
        // their content, by FromJson.
        const auto doc = nlohmann::json::parse(c.doc);
        // EXPECT rather than ASSERT, so one wrong case does not hide the ones after it; the
        // document is printed to tell which case failed.
        EXPECT_EQ(AnimatorController::FromJson(doc, error), nullptr) << c.doc;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.doc << " gave: " << error;
    }
}

TEST(AnimationClips, CurvesReachColoursEnabledFlagsAndAnchoredPositions) {
    RegisterEngineComponents();
    HeadlessRun run;
    InstallStandardSystems(run.app());
    const auto doc = nlohmann::json::parse(R"({
      "name": "Fade", "length": 1,
      "curves": [
        {"path": "Panel", "property": "alpha", "keys": [[0, 1], [1, 0]]},
        {"path": "Panel", "property": "enabled", "component": "Image", "keys": [[0, 1], [0.75, 0]]},
        {"path": "Panel", "property": "anchoredPosition.x", "interpolation": "smooth", "keys": [[0, 0], [0.5, 100], [1, 0]]},
        {"path": "Panel/Missing", "property": "position.x", "keys": [[0, 5]]}
      ]})");
    std::string error;
    auto clip = AnimationClip::FromJson(doc, error);
    ASSERT_NE(clip, nullptr) << error;
    SceneObject* root = run.world().CreateObject("Root");
    // The name has to match the curves' "path", which is looked up from the object handed to
    // Apply. "Panel/Missing" has no such object, and Apply must pass over that curve and still set
    // the others.
    SceneObject* panel = run.world().CreateObject("Panel", &root->transform());
    auto* image = panel->AddComponent<Image>();
    // Apply poses the objects for a given clip time directly, without an animator or frames. At
    // 0.5 s alpha is halfway from 1 to 0, the enabled flag has not reached its 0.75 s key, and x
    // is on its middle key of 100.
    clip->Apply(*root, 0.5f);
    EXPECT_NEAR(image->color().a, 0.5f, 1e-4f);
    EXPECT_TRUE(image->enabled());
    EXPECT_NEAR(image->rectTransform().anchoredPosition().x, 100, 1e-3f);
    // A quarter of the way to the 0.5 s key, where a straight line would give 100 * 0.125 / 0.5 =
    // 25.
    clip->Apply(*root, 0.125f);
    EXPECT_GT(image->rectTransform().anchoredPosition().x, 0);
    EXPECT_LT(image->rectTransform().anchoredPosition().x, 20);  // eased in, not linear (25)
    clip->Apply(*root, 0.8f);
    EXPECT_FALSE(image->enabled());
    EXPECT_FLOAT_EQ(clip->length(), 1);
}

TEST(AnimationClips, WithMotionReducedADecorativeClipHoldsItsRestingPlacementAndStillFades) {
    RegisterEngineComponents();
    HeadlessRun run;
    InstallStandardSystems(run.app());
    std::string error;
    auto bounce = AnimationClip::FromJson(nlohmann::json::parse(R"({
      "name": "Bounce", "length": 1, "decorativeMotion": true,
      "curves": [
        {"path": "Text", "property": "scale.x", "keys": [[0, 0.3], [0.2, 1.25], [0.4, 1]]},
        {"path": "Text", "property": "position.y", "keys": [[0, 0], [1, 1]]},
        {"path": "Text", "property": "alpha", "keys": [[0, 1], [1, 0]]}
      ]})"), error);
    ASSERT_NE(bounce, nullptr) << error;
    auto wobble = AnimationClip::FromJson(nlohmann::json::parse(R"({
      "name": "Wobble", "length": 2, "loop": true, "decorativeMotion": true,
      "curves": [{"path": "Text", "property": "rotation.z", "keys": [[0, 0], [1, 20], [2, 0]]}]})"), error);
    ASSERT_NE(wobble, nullptr) << error;
    auto flight = AnimationClip::FromJson(nlohmann::json::parse(R"({
      "name": "Flight", "length": 1,
      "curves": [{"path": "Text", "property": "position.x", "keys": [[0, 0], [1, 10]]}]})"), error);
    ASSERT_NE(flight, nullptr) << error;
    EXPECT_TRUE(bounce->isDecorativeMotion());
    EXPECT_FALSE(flight->isDecorativeMotion());

    SceneObject* root = run.world().CreateObject("Root");
    SceneObject* text = run.world().CreateObject("Text", &root->transform());
    auto* image = text->AddComponent<Image>();
    // A static switch shared by all clips. The results are copied into locals and the switch is
    // turned back before anything is checked, with no ASSERT in between that could leave it on for
    // later tests.
    AnimationClip::SetReduceMotion(true);
    // At 0.2 s the bounce would normally show scale 1.25 and y 0.2. The three clips drive
    // different properties of the same object, so none overwrites another's result.
    bounce->Apply(*root, 0.2f);
    // The middle key, where the wobble would otherwise stand at 20 degrees.
    wobble->Apply(*root, 1);
    flight->Apply(*root, 0.5f);
    const Vec3 scale = text->transform().localScale();
    const Vec3 at = text->transform().localPosition();
    const float turn = text->transform().localEulerAngles().z;
    const float alpha = image->color().a;
    AnimationClip::SetReduceMotion(false);
    EXPECT_FLOAT_EQ(scale.x, 1);   // the bounce's last key, not its overshoot
    EXPECT_FLOAT_EQ(at.y, 1);
    EXPECT_NEAR(turn, 0, 1e-3f);   // a looping clip rests on its first key
    EXPECT_FLOAT_EQ(at.x, 5);      // what is not decoration moves as ever
    // The fade still follows the clip's time, 1 - 0.2, although the same clip's placement is held
    // at rest.
    EXPECT_NEAR(alpha, 0.8f, 1e-4f);

    bounce->Apply(*root, 0.2f);
    // The same loaded clip gives its overshoot again, so the switch is consulted on Apply and not
    // fixed when the clip is read.
    EXPECT_FLOAT_EQ(text->transform().localScale().x, 1.25f);
}
