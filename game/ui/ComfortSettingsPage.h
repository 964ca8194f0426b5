#pragma once
// The comfort and access page: a panel of the settings screen's look, opened from the settings
// canvas's comfort button and drawn over it, with a switch for each comfort setting and, for the
// keys and gamepad buttons of the round's four actions, a button that waits for the new key or
// button, and a reset. It sits on its own canvas in the game scene and builds its contents when
// the scene starts; every change is written at once (ComfortSettings). Mouse, touch, keys and
// gamepad all reach every switch and button; the back key closes the page, or cancels a wait for
// a key.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Math.h"
#include "engine/core/Component.h"
#include "game/data/ComfortSettings.h"

namespace engine {
class Button;
class Canvas;
class Image;
class RectTransform;
class TextField;
class Toggle;
}  // namespace engine

class ComfortSettingsPage : public engine::Component {
    ENGINE_COMPONENT(ComfortSettingsPage)
public:
    // The page of the running scene, or nullptr.
    static ComfortSettingsPage* Current() { return current_; }

    // The on/off settings, in the page's order.
    enum class Switch { ReduceFlashing, ReduceMotion, LargerText, VisualSoundCues, OneButton, SwapTouchHalves, Count };
    static constexpr std::size_t kSwitches = static_cast<std::size_t>(Switch::Count);
    static bool& Field(ComfortSettings::Values& v, Switch s);

    bool isOpen() const;
    void Open();
    void Close();
    // The back key: cancels a wait for a key, else closes the page. False when the page is closed.
    bool Back();

    // Turns a setting on or off as its switch does.
    void SetSwitch(Switch s, bool on);
    engine::Toggle* toggle(Switch s) const { return toggles_[static_cast<std::size_t>(s)]; }
    engine::Button* closeButton() const { return closeButton_; }
    engine::Button* openButton() const { return openButton_; }
    // The buttons that wait for an action's new key or gamepad button, and the reset.
    engine::Button* keyButton(ComfortSettings::Action a) const { return keyButtons_[static_cast<std::size_t>(a)]; }
    engine::Button* padButton(ComfortSettings::Action a) const { return padButtons_[static_cast<std::size_t>(a)]; }
    engine::Button* resetButton() const { return resetButton_; }
    // What the action's key or pad button shows ("LEFT / A", "PRESS A KEY").
    const std::string& keyCaption(ComfortSettings::Action a) const;
    const std::string& padCaption(ComfortSettings::Action a) const;
    // Waiting for the new key (pad false) or gamepad button of an action.
    bool waiting() const { return waiting_; }

    // Makes `key` (or `button`) the one the action answers to. One that another action had moves
    // here; that action keeps its other one, or takes this action's old one when it had no other.
    static void Bind(ComfortSettings::Values& v, ComfortSettings::Action a, engine::Key key);
    static void Bind(ComfortSettings::Values& v, ComfortSettings::Action a, engine::GamepadButton button);

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    void Build();
    void BuildControls(engine::Transform& panel);
    // Keeps where an element stands in each layout (at the size it has, or at the two sizes given).
    void Place(engine::RectTransform& rect, engine::Vec2 wide, engine::Vec2 upright);
    void Place(engine::RectTransform& rect, engine::Vec2 wide, engine::Vec2 upright, engine::Vec2 wideSize,
               engine::Vec2 uprightSize);
    // The layout for the screen's shape, when the screen has turned since the last one.
    void Layout();
    void ShowSwitches();
    void ShowControls();
    void Wait(std::size_t action, bool pad);
    void StopWaiting();
    engine::Routine OpenRoutine();
    engine::Routine CloseRoutine();

    static ComfortSettingsPage* current_;
    engine::Canvas* canvas_ = nullptr;
    engine::Button* openButton_ = nullptr;
    engine::Button* closeButton_ = nullptr;
    std::array<engine::Toggle*, kSwitches> toggles_{};
    std::array<engine::Image*, kSwitches> toggleImages_{};
    static constexpr std::size_t kActions = ComfortSettings::kActions;
    std::array<engine::Button*, kActions> keyButtons_{};
    std::array<engine::Button*, kActions> padButtons_{};
    std::array<engine::TextField*, kActions> keyTexts_{};
    std::array<engine::TextField*, kActions> keyShadows_{};
    std::array<engine::TextField*, kActions> padTexts_{};
    std::array<engine::TextField*, kActions> padShadows_{};
    engine::Button* resetButton_ = nullptr;
    bool waiting_ = false;
    bool waitingPad_ = false;
    std::size_t waitingAction_ = 0;
    float waitedSince_ = 0;
    struct Placed {
        engine::RectTransform* rect;
        engine::Vec2 wide, upright, wideSize, uprightSize;
    };
    std::vector<Placed> placed_;
    bool upright_ = false;
};
