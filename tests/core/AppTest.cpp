/*
 * Exercises the engine's application layer: launch options, input scripts, opening addresses, the
 * data directory, random numbers, the frame loop and the scene dump. The two parsers get one good
 * text whose results are checked field by field, then tables of bad text that must fail with a
 * message. The frame tests queue input or add components on a HeadlessRun, advance it with Step,
 * and read the outcome through the static Input and Time calls. Several helpers act on state
 * shared by the whole process, so those tests put back the address opener, the log capture and the
 * environment variable they changed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "Recorder.h"
#include "engine/app/CommandLine.h"
#include "engine/app/Headless.h"
#include "engine/app/InputScript.h"
#include "engine/app/SceneDump.h"
#include "engine/base/Os.h"
#include "engine/base/Random.h"

using namespace engine;

TEST(CommandLine, OptionsAndErrors) {
    {
        // Unlike the argv given to main, this array has no null pointer at its end, so the parser
        // has to stop at the count it is passed.
        const char* argv[] = {"flapstrike", "--headless", "--frames", "120", "--seed", "7", "--size", "1081x600",
                              "--log-level", "warning", "--set", "server=http://localhost:1"};
        LaunchOptions o;
        std::string err;
        ASSERT_TRUE(ParseCommandLine(std::size(argv), argv, o, err)) << err;
        EXPECT_TRUE(o.headless);
        EXPECT_EQ(o.frames, 120);
        EXPECT_TRUE(o.seeded);
        EXPECT_EQ(o.seed, 7u);
        EXPECT_EQ(o.width, 1081);
        EXPECT_EQ(o.height, 600);
        EXPECT_EQ(o.logLevel, LogLevel::Warning);
        ASSERT_EQ(o.settings.size(), 1u);
        // The text after the equals sign is kept whole, with its colons and slashes.
        EXPECT_EQ(o.settings[0].second, "http://localhost:1");
    }
    // Each row holds one fault: a missing value, a negative count, letters after a number, a size
    // without a height, a zero size, an unknown level, a setting without a name, an unknown
    // option.
    const std::vector<std::vector<const char*>> bad = {
        {"x", "--frames"}, {"x", "--frames", "-1"}, {"x", "--frames", "12a"}, {"x", "--size", "100"},
        {"x", "--size", "0x0"}, {"x", "--log-level", "loud"}, {"x", "--set", "=v"}, {"x", "--bogus"}};
    for (const auto& argv : bad) {
        LaunchOptions o;
        std::string err;
        // The failure message prints argv[1], so every row needs at least one entry after the
        // program name.
        EXPECT_FALSE(ParseCommandLine(static_cast<int>(argv.size()), argv.data(), o, err)) << argv[1];
        EXPECT_FALSE(err.empty());
    }
}

TEST(InputScript, ParsesEventsAndNamesTheBadLine) {
    InputScript s;
    std::string err;
    // Eight lines give six events, because the comment line and the blank line are skipped.
    ASSERT_TRUE(s.Parse("# a tap\n0 down 541 300\n1 up 541 300\n\n2 move 10 20\n3 back\n4 focus 0\n5 wheel -2\n", err)) << err;
    ASSERT_EQ(s.events().size(), 6u);
    EXPECT_EQ(s.events()[0].event.type, InputEvent::Type::PointerDown);
    EXPECT_FLOAT_EQ(s.events()[0].event.position.x, 541);
    EXPECT_EQ(s.events()[4].event.type, InputEvent::Type::Focus);
    EXPECT_FALSE(s.events()[4].event.flag);
    EXPECT_EQ(s.events()[5].event.type, InputEvent::Type::Wheel);
    // A wheel event has no field of its own for the amount; it travels in position.y.
    EXPECT_FLOAT_EQ(s.events()[5].event.position.y, -2);
    for (const char* text : {"x down 1 2", "1 down 1", "1 jump", "1 focus 2", "-1 back", "1 back extra", "1 wheel", "1 wheel up"}) {
        InputScript t;
        EXPECT_FALSE(t.Parse(std::string("0 back\n") + text, err)) << text;
        EXPECT_NE(err.find("line 2"), std::string::npos) << err;
    }
}

TEST(InputScript, KeyAndButtonLinesUseSdlNames) {
    InputScript s;
    std::string err;
    // Key names may contain a space, as in Keypad Enter, and case is ignored, as in left. F5 is
    // accepted as a key name although it comes out as Key::Other, so an accepted name need not
    // have a Key value of its own.
    ASSERT_TRUE(s.Parse("5 key down Left\n6 key up left\n7 key down Keypad Enter\n8 button down a\n"
                        "9 button up leftshoulder\n10 key down F5\n",
                        err))
        << err;
    using T = InputEvent::Type;
    // Key lines must leave the button at Other and button lines must leave the key at Other, so
    // each row states both.
    struct Want {
        long long frame;
        T type;
        engine::Key key;
        GamepadButton button;
    } want[] = {{5, T::KeyDown, engine::Key::Left, GamepadButton::Other},
                {6, T::KeyUp, engine::Key::Left, GamepadButton::Other},
                {7, T::KeyDown, engine::Key::KeypadEnter, GamepadButton::Other},
                {8, T::ButtonDown, engine::Key::Other, GamepadButton::South},
                {9, T::ButtonUp, engine::Key::Other, GamepadButton::LeftShoulder},
                {10, T::KeyDown, engine::Key::Other, GamepadButton::Other}};
    ASSERT_EQ(s.events().size(), std::size(want));
    for (std::size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(s.events()[i].frame, want[i].frame);
        EXPECT_EQ(s.events()[i].event.type, want[i].type) << i;
        EXPECT_EQ(s.events()[i].event.key, want[i].key) << i;
        EXPECT_EQ(s.events()[i].event.button, want[i].button) << i;
    }
    // The second field is only a part of the expected message. The name south is refused because
    // scripts use SDL's name for that button, which is a, and not the enumerator's.
    struct Bad {
        const char* line;
        const char* says;
    } bad[] = {{"1 key down", "needs a key name"},
               {"1 key press Left", "needs down or up"},
               {"1 key", "needs down or up"},
               {"1 key down Lft", "no key is called \"Lft\""},
               {"1 button down", "needs a button name"},
               {"1 button down south", "no gamepad button is called \"south\""},
               {"1 button sideways a", "needs down or up"}};
    for (const auto& b : bad) {
        InputScript t;
        EXPECT_FALSE(t.Parse(std::string("0 back\n") + b.line, err)) << b.line;
        EXPECT_NE(err.find("line 2"), std::string::npos) << err;
        EXPECT_NE(err.find(b.says), std::string::npos) << err;
    }
    // Every line a script can hold formats back to a line that parses as the same event.
    InputScript all;
    // The fractions 541.5 and 1.5 show that formatting does not round to whole numbers. Both are
    // exact in binary, which lets the positions below be compared for strict equality.
    ASSERT_TRUE(all.Parse("0 down 541.5 300\n1 up 541.5 300\n2 move 3 4\n3 back\n4 focus 1\n5 key down Keypad Enter\n"
                          "6 key up Space\n7 button down dpleft\n8 button up b\n9 wheel 1.5\n10 key down PageDown\n",
                          err))
        << err;
    std::string text;
    // FormatLine returns the line without its line break, so one is added here to keep the events
    // apart.
    for (const ScriptedEvent& e : all.events()) text += InputScript::FormatLine(e) + "\n";
    InputScript again;
    ASSERT_TRUE(again.Parse(text, err)) << err << "\n" << text;
    ASSERT_EQ(again.events().size(), all.events().size());
    for (std::size_t i = 0; i < all.events().size(); ++i) {
        const InputEvent& a = all.events()[i].event;
        const InputEvent& b = again.events()[i].event;
        EXPECT_EQ(all.events()[i].frame, again.events()[i].frame);
        EXPECT_EQ(a.type, b.type) << i;
        EXPECT_EQ(a.position, b.position) << i;
        EXPECT_EQ(a.flag, b.flag) << i;
        EXPECT_EQ(a.key, b.key) << i;
        EXPECT_EQ(a.button, b.button) << i;
    }
    // A recording's quick test of what a script can hold agrees with the line it would write, for
    // every kind of event, nameless keys and buttons included.
    std::vector<InputEvent> kinds;
    for (const ScriptedEvent& e : all.events()) kinds.push_back(e.event);
    // These are added by hand because the parsed script above contains none of them. Quit and
    // ToggleFullscreen are tested as whole types, the other four for lacking a name.
    for (InputEvent::Type t : {InputEvent::Type::Quit, InputEvent::Type::ToggleFullscreen, InputEvent::Type::KeyDown,
                               InputEvent::Type::KeyUp, InputEvent::Type::ButtonDown, InputEvent::Type::ButtonUp}) {
        InputEvent e;
        e.type = t;  // with Key::Other and GamepadButton::Other, which have no name
        kinds.push_back(e);
    }
    for (const InputEvent& e : kinds) {
        // An empty string from FormatLine means the event cannot be written. The frame number 0 is
        // only a filler, since the answer depends on the event.
        EXPECT_EQ(InputScript::CanHold(e), !InputScript::FormatLine({0, e}).empty()) << static_cast<int>(e.type);
    }
}

TEST(Os, OnlyHttpAndHttpsAddressesOpen) {
    std::vector<std::string> launched;
    // The opener stands in for the real launch, so no browser starts. It refers to the local list,
    // so it has to be removed before this test returns.
    Os::SetAddressOpener([&](const std::string& a) { launched.push_back(a); });
    Log::StartCapture();
    // Messages captured earlier would upset the exact count of warnings below.
    Log::ClearCaptured();
    struct Case {
        const char* address;
        bool opens;
    } cases[] = {{"https://example.org/privacy-policy/", true},
                 {"HTTP://example.org/feedback/", true},
                 {"file:///etc/passwd", false},
                 {"javascript:alert(1)", false},
                 {"https://", false},
                 {"https://a.org/x y", false},
                 {"https://a.org/\n--flag", false},
                 {"-https://a.org", false}};
    for (const auto& c : cases) EXPECT_EQ(Os::OpenAddress(c.address), c.opens) << c.address;
    EXPECT_EQ(launched.size(), 2u);
    EXPECT_EQ(Log::CountCaptured(LogLevel::Warning, "Refused to open address"), 6);
    Log::StopCapture();
    Os::SetAddressOpener(nullptr);
}

TEST(Os, DataDirectoryFollowsXdgAndOverrides) {
    const char* old = std::getenv("XDG_DATA_HOME");
    // The value is copied because a later setenv may invalidate the pointer getenv returned.
    const std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", "/tmp/fs-xdg-test", 1);
    EXPECT_EQ(Os::DefaultDataDirectory(), std::filesystem::path("/tmp/fs-xdg-test/flapstrike"));
    setenv("XDG_DATA_HOME", "relative/ignored", 1);  // only absolute paths count
    EXPECT_NE(Os::DefaultDataDirectory(), std::filesystem::path("relative/ignored/flapstrike"));
    // A variable that was not set is removed again rather than set to an empty text, since the two
    // are different states.
    if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1); else unsetenv("XDG_DATA_HOME");
    const auto dir = std::filesystem::temp_directory_path() / "fs-data-override";
    Os::SetDataDirectory(dir);
    EXPECT_EQ(Os::DataDirectory(), dir);
    EXPECT_TRUE(std::filesystem::is_directory(dir));
}

TEST(Random, RangesAndSeeding) {
    Random::Seed(42);
    std::vector<int> first;
    for (int i = 0; i < 50; ++i) first.push_back(Random::Range(0, 6));
    Random::Seed(42);
    // The same seed must replay the same 50 draws in the same order.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(Random::Range(0, 6), first[static_cast<std::size_t>(i)]);
    bool seen[6] = {};
    for (int i = 0; i < 2000; ++i) {
        const int v = Random::Range(0, 6);
        // These two checks stop the test at once, so a draw outside the range never indexes past
        // the six entries of seen.
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 6);  // the maximum is exclusive for whole numbers
        seen[v] = true;
        const float f = Random::Range(-1.5f, 2.5f);
        ASSERT_GE(f, -1.5f);
        ASSERT_LE(f, 2.5f);
    }
    // With 2000 draws over six values, a missing one means that the range is cut short, not bad
    // luck.
    for (bool s : seen) EXPECT_TRUE(s);
    // An empty or reversed range gives back its first argument.
    EXPECT_EQ(Random::Range(3, 3), 3);
    EXPECT_EQ(Random::Range(5, 2), 5);
}

TEST(Application, PointerStateAcrossFrames) {
    HeadlessRun run;
    // The press is only queued here; the facades show it once Step has run a frame.
    run.PointerDown(541, 300);
    run.Step();
    EXPECT_TRUE(Input::GetPointerDown());
    EXPECT_TRUE(Input::GetPointer());
    EXPECT_FLOAT_EQ(Input::pointerPosition().x, 541);
    run.Step();
    // The down state lasts one frame, while GetPointer stays true until the release.
    EXPECT_FALSE(Input::GetPointerDown());
    EXPECT_TRUE(Input::GetPointer());
    run.PointerUp(541, 300);
    // The release and the back press are queued together and must both show in the same frame.
    run.Back();
    run.Step();
    EXPECT_TRUE(Input::GetPointerUp());
    EXPECT_FALSE(Input::GetPointer());
    EXPECT_TRUE(Input::GetBackDown());
    run.Step();
    EXPECT_FALSE(Input::GetPointerUp());
    EXPECT_FALSE(Input::GetBackDown());
}

namespace {
// Counts the physics steps its application runs, so a test can compare them with the time that
// passed.
struct StepCounter : Component {
    ENGINE_COMPONENT(StepCounter)
public:
    int steps = 0;
    void OnPhysicsStep() override { ++steps; }
};
}  // namespace

TEST(Application, FixedStepsFollowScaledTimeAndLongFramesAreClamped) {
    HeadlessRun run;
    auto* c = run.world().CreateObject("C")->AddComponent<StepCounter>();
    run.Step();  // first frame: no steps counted before the first-frame hook
    c->steps = 0;
    run.Step(60, 1.0f / 60.0f);
    EXPECT_EQ(c->steps, 50);  // one second of 0.02 s steps
    c->steps = 0;
    run.Step(1, 5.0f);  // a stall counts as a quarter second
    EXPECT_FLOAT_EQ(Time::deltaTime(), Time::kMaxFrameDelta);
    EXPECT_EQ(c->steps, 13);  // 0.25 s plus the sixtieth left over from the first frame
    c->steps = 0;
    // Fifty frames of 0.02 s at half speed make 0.5 s of scaled time, which is 25 steps. The
    // roughly 0.007 s left over from the stall is too short to add another.
    Time::SetTimeScale(0.5f);
    run.Step(50, 0.02f);
    EXPECT_EQ(c->steps, 25);
}

TEST(Application, SceneDumpListsObjectsAndComponents) {
    RegisterRecorder();
    HeadlessRun run;
    SceneObject* a = run.world().CreateObject("Panel");
    a->SetTag("UI");
    SceneObject* b = run.world().CreateObject("Button", &a->transform());
    b->transform().SetLocalPosition({1, 2, 0});
    // A disabled component and an inactive object must still be listed, with their flags saying
    // so.
    b->AddComponent<Recorder>()->SetEnabled(false);
    b->SetActive(false);
    const auto doc = nlohmann::json::parse(DumpScene(run.world()));
    const auto& panel = doc["objects"][0];
    EXPECT_EQ(panel["name"], "Panel");
    EXPECT_EQ(panel["tag"], "UI");
    const auto& button = panel["children"][0];
    EXPECT_EQ(button["activeSelf"], false);
    // Index 1 is y. The parent was never moved, so the local and the world position are the same
    // here.
    EXPECT_EQ(button["position"][1], 2.0);
    EXPECT_EQ(button["components"][0]["kind"], "Recorder");
    EXPECT_EQ(button["components"][0]["enabled"], false);
}
