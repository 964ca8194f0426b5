#pragma once
// A headless game scene for the round-controller, registry and interface tests: every object, text,
// canvas, button and resource the registry looks up, built as a scene file in a scratch asset folder
// (the built art and sounds linked in), with fake platform services and a scratch data directory.
// Tests may edit the scene document before Launch() (remove an object, add a second one).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/app/Headless.h"
#include "engine/base/Math.h"
#include "platform/BuildSettings.h"
#include "platform/Services.h"
#include "platform/fakes/FakeAnalytics.h"
#include "platform/fakes/FakeGamesService.h"
#include "platform/fakes/FakeRemoteConfig.h"
#include "platform/fakes/FakeReviewService.h"
#include "platform/fakes/FakeRewardedVideo.h"

namespace engine {
class Canvas;
class SceneObject;
}

// Whether a canvas is there and switched on.
bool Shown(engine::Canvas* c);
// Whether an object's button takes presses.
bool Interactable(engine::SceneObject* o);
// The menus' click sound.
constexpr const char* kClick = "Audio/ButtonClick2";

class GameSceneFixture : public ::testing::Test {
protected:
    static constexpr int kWidth = 1920;
    static constexpr int kHeight = 1080;

    GameSceneFixture();
    ~GameSceneFixture() override;

    // The game scene as it will be written; edit it before Launch().
    nlohmann::json scene;
    // Removes the first object of that name anywhere in the document; false when there is none.
    bool RemoveObject(std::string_view name);
    nlohmann::json* FindInScene(std::string_view name);
    // Removes a resource file of the scratch asset folder (its links to the built assets are kept
    // for everything else).
    void RemoveResource(const std::string& relativePath);

    // Writes the scene and its build list, starts the program's systems and loads "Game".
    void Launch();
    // The same with a title scene first in the build list, started instead of the game scene.
    void LaunchTitle(const nlohmann::json& titleScene);
    // The game's own content as the build made it (scenes, templates, animators, art and sounds),
    // starting with the named scene of its build list.
    void LaunchBuiltContent(std::string_view firstScene);
    engine::HeadlessRun& run() { return *run_; }
    engine::SceneObject* Find(std::string_view name) const;

    // A save on disk before launch, as if earlier launches had played: consent seen, tutorial played.
    void PlayerPastFirstLaunch(int coins = 0);

    // A tap at a screen point (pixels, origin bottom-left); both frames are stepped.
    void Tap(float x, float y) { run_->Tap(x, y); }
    // A tap on the middle of an interface element found by name.
    void TapOn(std::string_view element) {
        const engine::Vec2 p = ScreenPointOf(element);
        Tap(p.x, p.y);
    }
    // A key or gamepad button down for one frame and up in the next.
    void PressKey(engine::Key k) {
        run_->KeyDown(k);
        Frames(1);
        run_->KeyUp(k);
        Frames(1);
    }
    void PressButton(engine::GamepadButton b) {
        run_->ButtonDown(b);
        Frames(1);
        run_->ButtonUp(b);
        Frames(1);
    }
    // Clicks a button of the scene as the event system would (only when interactable).
    bool Click(std::string_view buttonName);
    // The screen point over an interface element's centre.
    engine::Vec2 ScreenPointOf(std::string_view name) const;
    engine::Vec2 ScreenPointOf(const engine::SceneObject* element) const;
    void Seconds(float s) { run_->StepSeconds(s); }
    // Sounds of that clip (resource path) started so far.
    int Plays(std::string_view clip) const;
    void Frames(int n) { run_->Step(n); }
    // The program ends as a quit ends it: the scene, its routines and the survivors torn down.
    void Quit() { run_.reset(); }

    std::filesystem::path root_;
    std::filesystem::path data_;
    platform::BuildSettings settings;
    platform::FakeAnalytics analytics;
    platform::FakeReviewService review;
    platform::FakeGamesService games;
    platform::FakeRemoteConfig remoteConfig;
    platform::FakeRewardedVideo rewardedVideo;

private:
    void WriteResources();
    void Start(const nlohmann::json* titleScene);
    void StartApp(const std::filesystem::path& assets, std::string_view firstScene);
    std::unique_ptr<platform::ScopedServices> services_;
    std::unique_ptr<engine::HeadlessRun> run_;
};
