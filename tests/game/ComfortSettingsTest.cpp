// The comfort settings: their file beside the save, the page that changes them (reached from the
// settings screen by mouse, touch, keys and gamepad), and what each setting does to a round and
// to the menus, on the game as built.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "GameSceneFixture.h"
#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/assets/Resources.h"
#include "engine/base/Os.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/TextField.h"
#include "engine/ui/Toggle.h"
#include "engine/physics/RigidBody2D.h"
#include "game/core/GameController_.h"
#include "game/core/StoredComponents_.h"
#include "game/pickups/EggCountController_.h"
#include "game/player/PlayerControls_.h"
#include "game/runs/Bot.h"
#include "game/data/ComfortSettings.h"
#include "game/ui/ComfortSettingsPage.h"
#include "game/ui/Clouds2_.h"
#include "game/ui/UIController_.h"

namespace {

using S = StoredComponents_;
using engine::GamepadButton;
using engine::Key;
using Switch = ComfortSettingsPage::Switch;

std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::filesystem::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

TEST(ComfortSettingsFile, ReadsBackWhatItWritesAndKeepsDefaultsForWhatAFileLeavesOut) {
    ComfortSettings::Values v;
    v.reduceMotion = true;
    v.largerText = true;
    v.swapTouchHalves = true;
    v.bindings[static_cast<std::size_t>(ComfortSettings::Action::Egg)] = {{Key::Return, Key::Other},
                                                                          {GamepadButton::North, GamepadButton::StickDown}};
    ComfortSettings::Values back;
    std::string error;
    ASSERT_TRUE(ComfortSettings::FromJson(ComfortSettings::ToJson(v), back, error)) << error;
    EXPECT_EQ(back, v);

    // Another build's file: a member this one does not know, and most left out.
    ASSERT_TRUE(ComfortSettings::FromJson(R"({"reduceFlashing": true, "colourTheme": "night"})", back, error)) << error;
    ComfortSettings::Values expected;
    expected.reduceFlashing = true;
    EXPECT_EQ(back, expected);
    EXPECT_EQ(back.bindings, ComfortSettings::DefaultBindings());
}

TEST(ComfortSettingsFile, RefusesWhatIsNotASettingsFile) {
    const char* bad[] = {
        "",
        "[true]",
        "{\"reduceMotion\": 1}",
        "{\"controls\": []}",
        "{\"controls\": {\"egg\": {\"keys\": [\"NoSuchKey\"]}}}",
        "{\"controls\": {\"egg\": {\"keys\": [\"F7\"]}}}",  // a real key the game does not read
        "{\"controls\": {\"egg\": {\"buttons\": [\"a\", \"b\", \"x\"]}}}",
        "{\"controls\": {\"pause\": {\"buttons\": [3]}}}",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        ComfortSettings::Values v;
        v.largerText = true;
        std::string error;
        EXPECT_FALSE(ComfortSettings::FromJson(text, v, error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(v.largerText);  // left as it was
    }
}

TEST(ComfortSettingsControls, AChosenKeyOrButtonMovesFromTheActionThatHadIt) {
    using Action = ComfortSettings::Action;
    auto at = [](ComfortSettings::Values& v, Action a) -> ComfortSettings::Binding& {
        return v.bindings[static_cast<std::size_t>(a)];
    };
    ComfortSettings::Values v;
    // D was flap right's spare: flap right keeps its arrow.
    ComfortSettingsPage::Bind(v, Action::FlapLeft, Key::D);
    EXPECT_EQ(at(v, Action::FlapLeft).keys, (std::array<Key, 2>{Key::D, Key::Other}));
    EXPECT_EQ(at(v, Action::FlapRight).keys, (std::array<Key, 2>{Key::Right, Key::Other}));
    // Space was the egg's only key: the egg takes the pause's old key rather than none.
    ComfortSettingsPage::Bind(v, Action::Pause, Key::Space);
    EXPECT_EQ(at(v, Action::Pause).keys, (std::array<Key, 2>{Key::Space, Key::Other}));
    EXPECT_EQ(at(v, Action::Egg).keys, (std::array<Key, 2>{Key::P, Key::Other}));
    // Choosing what an action already has changes nothing else.
    ComfortSettingsPage::Bind(v, Action::Pause, Key::Space);
    EXPECT_EQ(at(v, Action::Egg).keys, (std::array<Key, 2>{Key::P, Key::Other}));
    // The same for the pad: the shoulder moves to the egg, the stick stays with flap left.
    ComfortSettingsPage::Bind(v, Action::Egg, GamepadButton::LeftShoulder);
    EXPECT_EQ(at(v, Action::Egg).buttons, (std::array<GamepadButton, 2>{GamepadButton::LeftShoulder, GamepadButton::Other}));
    EXPECT_EQ(at(v, Action::FlapLeft).buttons, (std::array<GamepadButton, 2>{GamepadButton::StickLeft, GamepadButton::Other}));
}

class ComfortPage : public GameSceneFixture {
public:
    using GameSceneFixture::TapOn;
    // Elements the page builds have no name of their own to find them by.
    void TapOn(engine::Component& c) {
        const engine::Vec2 p = ScreenPointOf(&c.object());
        Tap(p.x, p.y);
    }
    void ToMenu() {
        PlayerPastFirstLaunch();
        LaunchBuiltContent("Game");
        Frames(2);
        Seconds(1.2f);
    }
    void ToPage() {
        ToMenu();
        TapOn("SettingsButton");
        Seconds(0.5f);
        ASSERT_TRUE(S::UIController_->_isSettingsActivated_);
        TapOn("ComfortButton");
        Seconds(0.5f);
        ASSERT_TRUE(page().isOpen());
    }
    ComfortSettingsPage& page() { return *ComfortSettingsPage::Current(); }
    PlayerControls_& bird() { return *S::PlayerControlsScript_; }
    // A running round with a bird that floats, so that it outlives any wait.
    void ToRound() {
        TapOn("PlayButton");
        Seconds(0.8f);
        PressKey(Key::Right);
        ASSERT_TRUE(S::GameController_->_gameStarted_);
        bird().SetPlayerGravity_(0);
        Still();
    }
    // At rest, and past the flap animation, during which a tap waits.
    void Still() {
        Frames(15);
        bird()._playerRB_->SetVelocity({0, 0});
        Frames(1);
    }
    // Which way the bird flew off after the input: -1, 1, or 0 for not at all.
    int FlapAfter(const std::function<void()>& input) {
        Still();
        input();
        Frames(2);
        const float vx = bird()._playerRB_->velocity().x;
        return vx > 0 ? 1 : vx < 0 ? -1 : 0;
    }
    engine::Selectable* Focused() { return engine::EventSystem::current()->focused(); }
    // Walks the focus with the d-pad, down then up, until it rests on `target`.
    bool FocusWithPad(engine::Selectable* target) {
        for (GamepadButton way : {GamepadButton::DpadDown, GamepadButton::DpadUp}) {
            for (int i = 0; i < 8 && Focused() != target; ++i) PressButton(way);
        }
        return Focused() == target;
    }
};

TEST_F(ComfortPage, OpensFromTheSettingsScreenOverItAndTheBackKeyOrTheCloseButtonLeadsBackToIt) {
    ToPage();
    EXPECT_TRUE(S::UIController_->_isSettingsActivated_);
    // The page covers the settings screen: a tap there reaches nothing below it.
    engine::Toggle* sound = Find("SFXToggle")->GetComponent<engine::Toggle>();
    const bool muted = sound->isOn();
    TapOn("SFXToggle");
    Seconds(0.3f);
    EXPECT_EQ(sound->isOn(), muted);

    run().Back();
    Frames(1);
    EXPECT_FALSE(page().isOpen());
    EXPECT_TRUE(S::UIController_->_isSettingsActivated_);
    EXPECT_FALSE(S::UIController_->isMainMenuUIActivated_);

    TapOn("ComfortButton");
    Seconds(0.5f);
    ASSERT_TRUE(page().isOpen());
    TapOn(*page().closeButton());
    Seconds(0.5f);
    EXPECT_FALSE(page().isOpen());
    EXPECT_TRUE(S::UIController_->_isSettingsActivated_);
    // The pad reaches it from the settings screen too.
    ASSERT_TRUE(FocusWithPad(page().openButton()));
    PressButton(GamepadButton::South);
    Seconds(0.5f);
    ASSERT_TRUE(page().isOpen());
    run().Back();
    Frames(1);
    // The next back key closes the settings screen as before.
    run().Back();
    Frames(1);
    EXPECT_FALSE(S::UIController_->_isSettingsActivated_);
}

TEST_F(ComfortPage, EverySwitchTurnsByTapKeysAndPadIsWrittenAtOnceAndHoldsAfterARestart) {
    ToPage();
    const std::filesystem::path file = engine::Os::DataDirectory() / ComfortSettings::kFileName;
    for (Switch s : {Switch::ReduceFlashing, Switch::ReduceMotion, Switch::LargerText, Switch::VisualSoundCues,
                     Switch::OneButton, Switch::SwapTouchHalves}) {
        SCOPED_TRACE(static_cast<int>(s));
        engine::Toggle* t = page().toggle(s);
        ASSERT_NE(t, nullptr);
        TapOn(*t);
        EXPECT_TRUE(t->isOn());
        ComfortSettings::Values v;
        std::string error;
        ASSERT_TRUE(ComfortSettings::FromJson(ReadAll(file), v, error)) << error;
        EXPECT_TRUE(ComfortSettingsPage::Field(v, s));

        // Keys: the focus walks to it and Enter turns it back.
        ASSERT_TRUE(FocusWithPad(t));
        PressKey(Key::Return);
        EXPECT_FALSE(t->isOn());
        ComfortSettings::Values now = ComfortSettings::Get();
        EXPECT_FALSE(ComfortSettingsPage::Field(now, s));
        // The pad's south button turns it on again.
        PressButton(GamepadButton::South);
        EXPECT_TRUE(t->isOn());
    }
    EXPECT_FLOAT_EQ(engine::TextField::sizeScale(), ComfortSettings::kLargerTextScale);

    // A restart of the program: the file is read again and the page shows it.
    // The new application starts at the engine's defaults; the page's reading puts them in force.
    Quit();
    LaunchBuiltContent("Game");
    Frames(2);
    EXPECT_TRUE(ComfortSettings::Get().reduceMotion);
    EXPECT_TRUE(ComfortSettings::Get().largerText);
    EXPECT_FLOAT_EQ(engine::TextField::sizeScale(), ComfortSettings::kLargerTextScale);
    EXPECT_TRUE(engine::AnimationClip::reduceMotion());
    EXPECT_TRUE(page().toggle(Switch::LargerText)->isOn());
}

TEST_F(ComfortPage, HeldUprightThePageIsOneColumnThatThePadWalksFromTopToBottomAndTheBackKeyCloses) {
    ToMenu();
    run().Resize(720, 1280);
    Frames(2);
    TapOn("SettingsButton");
    Seconds(0.5f);
    TapOn("ComfortButton");
    Seconds(0.5f);
    ASSERT_TRUE(page().isOpen());
    // Switches above the controls, every one on the screen.
    const engine::Vec2 top = ScreenPointOf(&page().toggle(Switch::ReduceFlashing)->object());
    const engine::Vec2 last = ScreenPointOf(&page().toggle(Switch::SwapTouchHalves)->object());
    const engine::Vec2 key = ScreenPointOf(&page().keyButton(ComfortSettings::Action::FlapLeft)->object());
    const engine::Vec2 reset = ScreenPointOf(&page().resetButton()->object());
    EXPECT_GT(top.y, last.y);
    EXPECT_GT(last.y, key.y);
    EXPECT_GT(key.y, reset.y);
    EXPECT_GT(reset.y, 0);
    // The d-pad walks down the column to the reset at the bottom.
    ASSERT_TRUE(FocusWithPad(page().toggle(Switch::ReduceFlashing)));
    for (int i = 0; i < 16 && Focused() != page().resetButton(); ++i) PressButton(GamepadButton::DpadDown);
    EXPECT_EQ(Focused(), page().resetButton());
    run().Back();
    Frames(1);
    EXPECT_FALSE(page().isOpen());
    // Turned back to landscape, it is side by side again.
    run().Resize(1920, 1080);
    Frames(2);
    TapOn("ComfortButton");
    Seconds(0.5f);
    ASSERT_TRUE(page().isOpen());
    EXPECT_NEAR(ScreenPointOf(&page().toggle(Switch::ReduceFlashing)->object()).y,
                ScreenPointOf(&page().keyButton(ComfortSettings::Action::FlapLeft)->object()).y + 125, 2);
}

TEST_F(ComfortPage, ADamagedFileIsKeptAsideAndTheDefaultsApply) {
    std::filesystem::create_directories(data_);
    WriteAll(data_ / ComfortSettings::kFileName, "{\"largerText\": \"yes\"");
    ToMenu();
    EXPECT_EQ(ComfortSettings::Get(), ComfortSettings::Values{});
    EXPECT_FALSE(std::filesystem::exists(data_ / ComfortSettings::kFileName));
    int kept = 0;
    for (const auto& e : std::filesystem::directory_iterator(data_)) {
        kept += e.path().filename().string().rfind("comfort-settings.json.damaged-", 0) == 0;
    }
    EXPECT_EQ(kept, 1);
}

TEST_F(ComfortPage, LargerTextScalesTheInterfacesTextInTheMenusAndInARound) {
    ToPage();
    engine::TextField* coins = S::CoinCountText_;
    ASSERT_NE(coins, nullptr);
    const float before = coins->preferredSize().y;
    ASSERT_GT(before, 0);
    TapOn(*page().toggle(Switch::LargerText));
    EXPECT_NEAR(coins->preferredSize().y, before * ComfortSettings::kLargerTextScale, before * 0.1f);
    for (const engine::TextRun& r : coins->runs()) {
        EXPECT_FLOAT_EQ(r.size, coins->fontSize() * ComfortSettings::kLargerTextScale);
    }
    run().Back();  // the page
    Frames(1);
    run().Back();  // the settings screen
    Frames(1);
    TapOn("PlayButton");
    Seconds(1);
    engine::TextField* timer = S::TimerText_;
    ASSERT_NE(timer, nullptr);
    timer->preferredSize();
    ASSERT_FALSE(timer->runs().empty());
    EXPECT_FLOAT_EQ(timer->runs().front().size, timer->fontSize() * ComfortSettings::kLargerTextScale);
}

TEST_F(ComfortPage, ReducedMotionStillsTheCloudsThePulseAndTheBouncesButTheKillTextStillShows) {
    ToMenu();
    ComfortSettings::Values v = ComfortSettings::Get();
    v.reduceMotion = true;
    ComfortSettings::Set(v);
    Clouds2_* cloud = run().world().FindComponent<Clouds2_>();
    ASSERT_NE(cloud, nullptr);
    const float x = cloud->transform().position().x;
    Seconds(1);
    EXPECT_FLOAT_EQ(cloud->transform().position().x, x);

    // The tap-here prompt keeps its size.
    TapOn("PlayButton");
    Seconds(1);
    engine::SceneObject* prompt = S::TapHereImage_;
    ASSERT_NE(prompt, nullptr);
    const float scale = prompt->transform().localScale().x;
    Seconds(1);
    EXPECT_FLOAT_EQ(prompt->transform().localScale().x, scale);

    // The bounces of the interface and the floating pickups only decorate; the kill text's fade
    // still shows it (the clips' resting pose is pinned by the animation tests).
    const std::pair<const char*, const char*> decorative[] = {
        {"Animators/KillStreak", "KillTextShow"}, {"Animators/LevelUp", "LevelUpShow"},
        {"Animators/NewHighScore", "NewHighScoreShine"}, {"Animators/Pickup", "PickupFloat"},
        {"Animators/GameUI", "ScorePop"}, {"Animators/SkinPurchaseConfirmation", "ConfirmNotEnoughCoins"},
    };
    for (const auto& [controller, clip] : decorative) {
        SCOPED_TRACE(clip);
        const auto* c = engine::Resources::Load<engine::AnimatorController>(controller);
        ASSERT_NE(c, nullptr);
        ASSERT_NE(c->FindClip(clip), nullptr);
        EXPECT_TRUE(c->FindClip(clip)->isDecorativeMotion());
    }
    EXPECT_TRUE(engine::AnimationClip::reduceMotion());
}

TEST_F(ComfortPage, KeysAndPadButtonsAreChosenOnThePageHoldInARoundAndReset) {
    remoteConfig.SetBool("PlayerInvulnerable", true);
    ToPage();
    using Action = ComfortSettings::Action;
    EXPECT_EQ(page().keyCaption(Action::FlapLeft), "LEFT / A");
    EXPECT_EQ(page().padCaption(Action::FlapLeft), "LB / STICK L");

    // By tap: the key button waits, the next key is the new one.
    TapOn(*page().keyButton(Action::FlapLeft));
    Seconds(0.3f);
    EXPECT_TRUE(page().waiting());
    EXPECT_EQ(page().keyCaption(Action::FlapLeft), "PRESS A KEY");
    PressKey(Key::J);
    EXPECT_FALSE(page().waiting());
    EXPECT_EQ(page().keyCaption(Action::FlapLeft), "J");
    // By keys: the focus on the pause's key button, Enter, then the new key; Escape only ends a wait.
    engine::EventSystem::current()->SetFocus(page().keyButton(Action::Pause));
    PressKey(Key::Return);
    Seconds(0.3f);
    ASSERT_TRUE(page().waiting());
    run().KeyDown(Key::Escape);
    run().Back();
    Frames(1);
    run().KeyUp(Key::Escape);
    Frames(1);
    EXPECT_FALSE(page().waiting());
    EXPECT_TRUE(page().isOpen());
    EXPECT_EQ(page().keyCaption(Action::Pause), "P");
    PressKey(Key::Return);
    Seconds(0.3f);
    PressKey(Key::K);
    EXPECT_EQ(page().keyCaption(Action::Pause), "K");
    // By pad: the south button presses the egg's pad button, the north button becomes the egg's.
    engine::EventSystem::current()->SetFocus(page().padButton(Action::Egg));
    PressButton(GamepadButton::South);
    Seconds(0.3f);
    ASSERT_TRUE(page().waiting());
    PressButton(GamepadButton::North);
    EXPECT_EQ(page().padCaption(Action::Egg), "NORTH");

    // Kept at once, and in force in the round.
    ComfortSettings::Values kept;
    std::string error;
    ASSERT_TRUE(ComfortSettings::FromJson(ReadAll(engine::Os::DataDirectory() / ComfortSettings::kFileName), kept, error));
    EXPECT_EQ(kept, ComfortSettings::Get());
    run().Back();  // the page
    Frames(1);
    run().Back();  // the settings screen
    Frames(1);
    ToRound();
    EXPECT_EQ(FlapAfter([&] { PressKey(Key::J); }), -1);
    EXPECT_EQ(FlapAfter([&] { PressKey(Key::Left); }), 0);
    EXPECT_EQ(FlapAfter([&] { PressKey(Key::A); }), 0);
    EXPECT_EQ(FlapAfter([&] { PressKey(Key::D); }), 1);
    EggCountController_& eggs = *S::EggCountController_;
    eggs.SetEggCount_(3);
    PressButton(GamepadButton::South);
    EXPECT_EQ(eggs.GetEggCount_(), 3);
    PressButton(GamepadButton::North);
    EXPECT_EQ(eggs.GetEggCount_(), 2);
    PressKey(Key::P);
    EXPECT_FALSE(S::GameController_->_applicationPauseStatus);
    PressKey(Key::K);
    EXPECT_TRUE(S::GameController_->_applicationPauseStatus);
}

TEST_F(ComfortPage, TheResetBringsBackEveryDefaultKeyAndButton) {
    ToMenu();
    ComfortSettings::Values v = ComfortSettings::Get();
    ComfortSettingsPage::Bind(v, ComfortSettings::Action::Egg, Key::Z);
    ComfortSettingsPage::Bind(v, ComfortSettings::Action::FlapRight, GamepadButton::West);
    v.largerText = true;
    ComfortSettings::Set(v);
    TapOn("SettingsButton");
    Seconds(0.5f);
    TapOn("ComfortButton");
    Seconds(0.5f);
    TapOn(*page().resetButton());
    Seconds(0.3f);
    EXPECT_EQ(ComfortSettings::Get().bindings, ComfortSettings::DefaultBindings());
    EXPECT_TRUE(ComfortSettings::Get().largerText);  // only the controls
    EXPECT_EQ(page().keyCaption(ComfortSettings::Action::Egg), "SPACE");
}

TEST_F(ComfortPage, TheBotPlaysWithTheDefaultControlsAndLeavesThePlayersFileAlone) {
    ToMenu();
    ComfortSettings::Values chosen = ComfortSettings::Get();
    chosen.oneButton = true;
    chosen.swapTouchHalves = true;
    chosen.reduceMotion = true;
    ComfortSettingsPage::Bind(chosen, ComfortSettings::Action::FlapLeft, Key::J);
    ComfortSettings::Set(chosen);
    const std::string file = ReadAll(engine::Os::DataDirectory() / ComfortSettings::kFileName);
    {
        runs::Bot bot;
        EXPECT_FALSE(ComfortSettings::Get().oneButton);
        EXPECT_FALSE(ComfortSettings::Get().swapTouchHalves);
        EXPECT_EQ(ComfortSettings::Get().bindings, ComfortSettings::DefaultBindings());
        EXPECT_TRUE(ComfortSettings::Get().reduceMotion);  // the look stays the player's
    }
    EXPECT_EQ(ComfortSettings::Get(), chosen);
    EXPECT_EQ(ReadAll(engine::Os::DataDirectory() / ComfortSettings::kFileName), file);
}

TEST_F(ComfortPage, OneButtonFlapsTheWayTheBirdFacesAndSwappedSidesMirrorTheTaps) {
    remoteConfig.SetBool("PlayerInvulnerable", true);
    ToMenu();
    ToRound();
    auto tapLeft = [&] { Tap(kWidth * 0.25f, kHeight * 0.6f); };
    auto tapRight = [&] { Tap(kWidth * 0.75f, kHeight * 0.6f); };
    ASSERT_EQ(FlapAfter(tapLeft), -1);
    ComfortSettings::Values v = ComfortSettings::Get();
    v.swapTouchHalves = true;
    ComfortSettings::Set(v);
    EXPECT_EQ(FlapAfter(tapLeft), 1);
    EXPECT_EQ(FlapAfter(tapRight), -1);
    EXPECT_EQ(FlapAfter([&] { PressKey(Key::Right); }), 1);  // keys keep their sides

    v.swapTouchHalves = false;
    v.oneButton = true;
    ComfortSettings::Set(v);
    ASSERT_TRUE(bird()._isMovingRight_);
    EXPECT_EQ(FlapAfter(tapLeft), 1);
    EXPECT_EQ(FlapAfter(tapRight), 1);
    EXPECT_EQ(FlapAfter([&] { PressKey(Key::Left); }), 1);
    bird()._isMovingRight_ = false;  // facing the other way
    EXPECT_EQ(FlapAfter(tapRight), -1);
    EXPECT_EQ(FlapAfter([&] { PressKey(Key::Right); }), -1);
    bird()._isMovingRight_ = true;
    EXPECT_EQ(FlapAfter([&] { PressButton(GamepadButton::LeftShoulder); }), 1);
}

}  // namespace
