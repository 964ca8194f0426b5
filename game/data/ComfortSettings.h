#pragma once
// The player's comfort and access choices: softer flashes, less motion, larger text, visual cues for
// sounds, the keys and gamepad buttons of the four round actions, one-button play and swapped touch
// halves. They live in comfort-settings.json beside the save (never inside the save, whose layout
// other builds read), are read again at every load of the game scene and written at every change.
// A file that does not read is moved aside and the defaults are used, as with the save.
#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/input/Input.h"

class ComfortSettings {
public:
    static constexpr std::string_view kFileName = "comfort-settings.json";

    // What a key or gamepad button does in a round.
    enum class Action { FlapLeft, FlapRight, Egg, Pause, Count };
    static constexpr std::size_t kActions = static_cast<std::size_t>(Action::Count);
    // Each action answers to up to two keys and two buttons; the second of each is the spare the
    // defaults give (A and D beside the arrows, the stick beside the shoulders).
    struct Binding {
        std::array<engine::Key, 2> keys{engine::Key::Other, engine::Key::Other};
        std::array<engine::GamepadButton, 2> buttons{engine::GamepadButton::Other, engine::GamepadButton::Other};
        bool operator==(const Binding&) const = default;
    };

    struct Values {
        bool reduceFlashing = false;
        bool reduceMotion = false;
        bool largerText = false;
        bool visualSoundCues = false;
        bool oneButton = false;
        bool swapTouchHalves = false;
        std::array<Binding, kActions> bindings = DefaultBindings();
        bool operator==(const Values&) const = default;
    };

    static std::array<Binding, kActions> DefaultBindings();

    // The values in force (read from the data folder on first use and at every load of the game
    // scene, so a test or tool that points the game at another folder sees that folder's).
    static const Values& Get();
    // Reads the file of the current data folder again and applies it.
    static void Reload();
    // Makes `v` the values in force, applies them and writes the file. False (logged) when the
    // file could not be written; the values are in force anyway.
    static bool Set(const Values& v);

    // Parses a file's text; false with `error` set when it is not a settings file. Unknown members
    // are ignored and missing ones keep their defaults, so files of older and newer builds read.
    static bool FromJson(std::string_view text, Values& out, std::string& error);
    static std::string ToJson(const Values& v);

    // While on, the values in force keep the default controls (no one-button flaps, no swapped
    // sides, the default keys and buttons) whatever the file says; the file is left as it is.
    static void KeepDefaultControls(bool on);

    // Whether a key or button went down this frame that is bound to the action.
    static bool Pressed(Action action);

    // Text scale of the larger-text setting.
    static constexpr float kLargerTextScale = 1.25f;

    static std::filesystem::path FilePath();

private:
    static void Apply(const Values& v);
    static void InForce(const Values& v);
};
