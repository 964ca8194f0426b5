// Keyboard, gamepad and the pause on demand, on the game as built: keys and buttons reach the same
// paths as taps, and P, the pad's start button and the pause button pause a round with the paused
// look, then resume it through the 3-2-1 countdown.
#include <functional>
#include <string>

#include "GameSceneFixture.h"
#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/physics/RigidBody2D.h"
#include "engine/render/Sprite.h"
#include "engine/routine/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"
#include "game/core/GameController_.h"
#include "game/core/StoredComponents_.h"
#include "game/data/DataController_.h"
#include "game/pickups/EggCountController_.h"
#include "game/player/PlayerControls_.h"
#include "game/scoring/ScoreController_.h"

namespace {

using S = StoredComponents_;
using engine::GamepadButton;
using engine::Key;

class KeysAndPause : public GameSceneFixture {
public:
    // The cases below call them on the fixture.
    using GameSceneFixture::PressButton;
    using GameSceneFixture::PressKey;
    using GameSceneFixture::TapOn;
    // The main menu of a player past the first launch, after its fade in.
    void ToMenu() {
        remoteConfig.SetBool("PlayerInvulnerable", true);
        PlayerPastFirstLaunch();
        LaunchBuiltContent("Game");
        Frames(2);
        Seconds(1.2f);
    }
    // A running round with a bird that floats, so that it outlives any wait.
    void ToRound() {
        ToMenu();
        TapOn("PlayButton");
        Seconds(0.8f);  // the click delay and the interface sliding in
        PressKey(Key::Right);
        ASSERT_TRUE(game()._gameStarted_);
        bird().SetPlayerGravity_(0);
        bird()._playerRB_->SetVelocity({0, 0});
        Seconds(0.5f);
    }
    GameController_& game() { return *S::GameController_; }
    PlayerControls_& bird() { return *S::PlayerControlsScript_; }
    // Found below the in-round canvas: a search by name finds active objects only.
    engine::SceneObject* PausedPanel() {
        engine::Transform* t = S::GameUI_->transform().Find("PausedPanel");
        return t ? &t->object() : nullptr;
    }
    std::string PauseButtonLook() {
        const engine::Image* image = Find("PauseButton")->GetComponent<engine::Image>();
        return image && image->sprite() ? std::string(image->sprite()->name()) : std::string();
    }
    bool CountingDown() {
        engine::Animator* anim = S::GameUI_->object().GetComponent<engine::Animator>();
        return anim->GetCurrentAnimatorStateInfo(1).IsName("CountDownAnimation");
    }
};

TEST_F(KeysAndPause, PAndThePauseButtonPauseWithThePausedLookAndResumeThroughTheCountdown) {
    struct Case {
        const char* what;
        std::function<void(KeysAndPause&)> pause;
        std::function<void(KeysAndPause&)> resume;
    };
    const Case cases[] = {
        {"P, then P", [](KeysAndPause& t) { t.PressKey(Key::P); }, [](KeysAndPause& t) { t.PressKey(Key::P); }},
        {"the button, then the button", [](KeysAndPause& t) { t.TapOn("PauseButton"); },
         [](KeysAndPause& t) { t.TapOn("PauseButton"); }},
        {"start, then a tap on the paused screen", [](KeysAndPause& t) { t.PressButton(GamepadButton::Start); },
         [](KeysAndPause& t) { t.TapOn("PausedBadge"); }},
    };
    ToRound();
    ASSERT_NE(PausedPanel(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(PausedPanel()->activeSelf());
        EXPECT_EQ(PauseButtonLook(), "PauseButton");
        const engine::Vec2 velocity = bird()._playerRB_->velocity();

        c.pause(*this);
        EXPECT_TRUE(game()._applicationPauseStatus);
        EXPECT_TRUE(game().pausedOnDemand());
        EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0);
        EXPECT_TRUE(PausedPanel()->activeInHierarchy());
        EXPECT_EQ(PauseButtonLook(), "ResumeButton");
        const float timer = S::ScoreControllerScript_->_gameTimer_;
        Seconds(2);
        EXPECT_FLOAT_EQ(S::ScoreControllerScript_->_gameTimer_, timer);

        c.resume(*this);
        EXPECT_FALSE(game()._applicationPauseStatus);
        EXPECT_FALSE(PausedPanel()->activeSelf());
        EXPECT_EQ(PauseButtonLook(), "PauseButton");
        EXPECT_TRUE(CountingDown());
        Seconds(2.5f);  // the countdown clip is 3 s of real time
        EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0);
        Seconds(1);
        EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1);
        Seconds(0.5f);
        EXPECT_GT(S::ScoreControllerScript_->_gameTimer_, timer);
        // Neither the taps on the pause controls nor the pause itself flapped the bird.
        EXPECT_EQ(bird()._playerRB_->velocity(), velocity);
    }
}

// Escape opens the paused screen and closes it again; its Restart drops the round for a new one at
// once (no death counted), its Home ends the round as a death does, tally and save included, and
// then shows the main menu.
TEST_F(KeysAndPause, EscapeOpensThePausedScreenWhoseButtonsRestartTheRoundOrGoHome) {
    ToRound();
    PressKey(Key::Escape);
    EXPECT_TRUE(game()._applicationPauseStatus);
    EXPECT_TRUE(PausedPanel()->activeInHierarchy());
    PressKey(Key::Escape);
    EXPECT_FALSE(PausedPanel()->activeSelf());
    EXPECT_TRUE(CountingDown());
    Seconds(3.5f);
    ASSERT_FLOAT_EQ(engine::Time::timeScale(), 1);

    const int deaths = DataController_::_deathCounter_;
    PressKey(Key::Escape);
    ASSERT_TRUE(Click("PauseRestartButton"));
    Frames(1);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1);
    EXPECT_FALSE(game()._gameStarted_);
    Seconds(1.5f);
    // The scene came back with a new round waiting for its first tap.
    EXPECT_FALSE(DataController_::_restartHome);
    EXPECT_TRUE(S::PlayerControlsScript_->_isPlayerAlive_);
    EXPECT_FALSE(S::MainMenu_->isShown());
    EXPECT_EQ(DataController_::_deathCounter_, deaths);

    PressKey(Key::Right);
    ASSERT_TRUE(game()._gameStarted_);
    bird().SetPlayerGravity_(0);
    Seconds(2.2f);
    PressKey(Key::P);
    ASSERT_TRUE(Click("PauseHomeButton"));
    Frames(1);
    EXPECT_FALSE(game()._gameStarted_);
    EXPECT_FALSE(bird()._isPlayerAlive_);
    Seconds(2);
    EXPECT_TRUE(S::GameOverUI_->isShown());
    EXPECT_EQ(DataController_::_deathCounter_, deaths + 1);
    Seconds(6);
    // The tally ran: the round's seconds became the best score.
    EXPECT_GE(DataController_::_highScore_, 2);
    EXPECT_TRUE(DataController_::_restartHome);
    EXPECT_TRUE(S::MainMenu_->isShown());
    EXPECT_FALSE(S::GameOverUI_->isShown());
}

TEST_F(KeysAndPause, APauseOnDemandOutlastsAFocusLossAndAPauseDuringTheCountdownStopsIt) {
    ToRound();
    PressKey(Key::P);
    run().Focus(false);
    Frames(1);
    run().Focus(true);
    Seconds(4);
    EXPECT_TRUE(game()._applicationPauseStatus);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0);
    EXPECT_TRUE(PausedPanel()->activeSelf());
    EXPECT_FALSE(CountingDown());

    PressKey(Key::P);
    Seconds(1);
    ASSERT_TRUE(CountingDown());
    PressKey(Key::P);  // paused again halfway through the countdown
    EXPECT_TRUE(game()._applicationPauseStatus);
    EXPECT_FALSE(CountingDown());
    Seconds(4);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0);

    // A pause the focus loss made still ends when the focus comes back.
    PressKey(Key::P);
    Seconds(3.5f);
    ASSERT_FLOAT_EQ(engine::Time::timeScale(), 1);
    run().Focus(false);
    Frames(1);
    EXPECT_TRUE(PausedPanel()->activeSelf());
    EXPECT_FALSE(game().pausedOnDemand());
    run().Focus(true);
    Frames(1);
    EXPECT_FALSE(PausedPanel()->activeSelf());
    EXPECT_TRUE(CountingDown());
}

TEST_F(KeysAndPause, OutsideARoundPauseKeysAndTheButtonDoNothingAndTheButtonNeverStartsTheRound) {
    ToMenu();
    PressKey(Key::P);
    EXPECT_FALSE(game()._applicationPauseStatus);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1);
    TapOn("PlayButton");
    Seconds(0.8f);
    ASSERT_TRUE(bird()._isPlayerAlive_);
    TapOn("PauseButton");
    Frames(2);
    EXPECT_FALSE(game()._gameStarted_);
    EXPECT_FALSE(game()._applicationPauseStatus);
    EXPECT_FLOAT_EQ(bird()._playerRB_->velocity().x, 0);
}

TEST_F(KeysAndPause, SpaceAndTheSouthButtonPressTheEggButtonWhileARoundRuns) {
    ToMenu();
    EggCountController_& eggs = *S::EggCountController_;
    eggs.SetEggCount_(3);
    const int stock = eggs.GetEggCount_();
    PressKey(Key::Space);  // the egg button is off screen in the menu
    EXPECT_EQ(eggs.GetEggCount_(), stock);

    TapOn("PlayButton");
    Seconds(0.8f);
    PressKey(Key::Left);
    ASSERT_TRUE(game()._gameStarted_);
    bird().SetPlayerGravity_(0);
    PressKey(Key::Space);
    EXPECT_EQ(eggs.GetEggCount_(), stock - 1);
    PressButton(GamepadButton::South);
    EXPECT_EQ(eggs.GetEggCount_(), stock - 2);
    // Held down, it is one press.
    run().KeyDown(Key::Space);
    Frames(10);
    EXPECT_EQ(eggs.GetEggCount_(), stock - 3);
    run().KeyUp(Key::Space);
    // Paused, the egg button drops nothing, as a tap on it would not.
    PressKey(Key::P);
    eggs.SetEggCount_(1);
    const int paused = eggs.GetEggCount_();
    PressKey(Key::Space);
    EXPECT_EQ(eggs.GetEggCount_(), paused);
}

TEST_F(KeysAndPause, TheKeysWalkTheMenuIntoARoundWithNoPointer) {
    ToMenu();
    engine::EventSystem& events = *engine::EventSystem::current();
    auto focused = [&] {
        engine::Selectable* f = events.focused();
        return f ? f->object().name() : std::string("none");
    };
    PressKey(Key::Down);
    EXPECT_EQ(focused(), "PlayButton");
    EXPECT_TRUE(events.focusVisible());
    PressKey(Key::Down);
    const std::string below = focused();
    EXPECT_NE(below, "PlayButton");
    PressKey(Key::Up);
    EXPECT_EQ(focused(), "PlayButton");
    PressKey(Key::Return);
    Seconds(0.8f);
    ASSERT_TRUE(bird()._isPlayerAlive_);
    EXPECT_FALSE(game()._gameStarted_);
    // In the round the arrows fly the bird: nothing there takes the focus.
    PressButton(GamepadButton::RightShoulder);
    EXPECT_TRUE(game()._gameStarted_);
    EXPECT_EQ(focused(), "none");
    EXPECT_GT(bird()._playerRB_->velocity().x, 0);
}

}  // namespace
