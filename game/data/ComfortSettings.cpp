/*
 * Keeps one shared copy of the settings and moves it between memory, a JSON file and the engine.
 * Get loads it on first use through Reload, which parses the file with FromJson; Set takes new
 * values and writes them with ToJson. Both paths meet in InForce, which may swap in the default
 * controls before Apply hands text scale and motion to the engine. Pressed checks input against
 * the bindings in that same copy.
 */
#include "game/data/ComfortSettings.h"

#include <nlohmann/json.hpp>

#include <optional>

#include "engine/anim/AnimationClip.h"
#include "engine/base/Log.h"
#include "engine/base/Os.h"
#include "engine/input/SdlInput.h"
#include "engine/ui/TextField.h"
#include "platform/DataFiles.h"

namespace {

using engine::GamepadButton;
using engine::Key;

constexpr std::size_t kLargestFile = 64 * 1024;
// Indexed by Action, so the order must follow the enum. These are also the member names in the
// file: after a rename, a binding saved under the old name is ignored and the default applies.
constexpr const char* kActionNames[ComfortSettings::kActions] = {"flapLeft", "flapRight", "egg", "pause"};

struct State {
    ComfortSettings::Values values;
    bool loaded = false;
    bool defaultControls = false;
};

State& state() {
    static State s;
    return s;
}

// A binding names its keys and buttons as the input scripts do, so a player can read and edit it.
nlohmann::json BindingJson(const ComfortSettings::Binding& b) {
    nlohmann::json keys = nlohmann::json::array();
    for (Key k : b.keys) {
        // Empty slots are left out, so positions are not kept: {Other, A} is written as one name
        // and reads back as {A, Other}.
        if (k != Key::Other) keys.push_back(engine::KeyName(k));
    }
    nlohmann::json buttons = nlohmann::json::array();
    for (GamepadButton g : b.buttons) {
        if (g != GamepadButton::Other) buttons.push_back(engine::GamepadButtonName(g));
    }
    return {{"keys", keys}, {"buttons", buttons}};
}

// Fills both slots from a list of names. A missing member leaves `out` as it was, which keeps the
// default; a list that is present replaces both slots, so a single name clears the spare and an
// empty list unbinds the pair. On failure `out` is untouched.
template <class T, class Parse>
bool ReadNames(const nlohmann::json& j, const char* member, std::array<T, 2>& out, Parse parse, std::string& error) {
    if (!j.contains(member)) return true;
    const nlohmann::json& list = j[member];
    if (!list.is_array() || list.size() > out.size()) {
        error = std::string(member) + " is not a list of at most two names";
        return false;
    }
    std::array<T, 2> read{T::Other, T::Other};
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!list[i].is_string()) {
            error = std::string(member) + " holds something that is not a name";
            return false;
        }
        const std::optional<T> v = parse(list[i].get<std::string>());
        // Other marks an empty slot, so a file may not name it.
        if (!v || *v == T::Other) {
            error = std::string(member) + ": \"" + list[i].get<std::string>() + "\" is not one the game reads";
            return false;
        }
        read[i] = *v;
    }
    out = read;
    return true;
}

}  // namespace

std::array<ComfortSettings::Binding, ComfortSettings::kActions> ComfortSettings::DefaultBindings() {
    std::array<Binding, kActions> b;
    b[static_cast<std::size_t>(Action::FlapLeft)] = {{Key::Left, Key::A}, {GamepadButton::LeftShoulder, GamepadButton::StickLeft}};
    b[static_cast<std::size_t>(Action::FlapRight)] = {{Key::Right, Key::D}, {GamepadButton::RightShoulder, GamepadButton::StickRight}};
    b[static_cast<std::size_t>(Action::Egg)] = {{Key::Space, Key::Other}, {GamepadButton::South, GamepadButton::Other}};
    b[static_cast<std::size_t>(Action::Pause)] = {{Key::P, Key::Other}, {GamepadButton::Start, GamepadButton::Other}};
    return b;
}

std::filesystem::path ComfortSettings::FilePath() { return engine::Os::DataDirectory() / kFileName; }

const ComfortSettings::Values& ComfortSettings::Get() {
    State& s = state();
    if (!s.loaded) Reload();
    return s.values;
}

void ComfortSettings::Reload() {
    State& s = state();
    // Set whatever the read brings, so that a file that fails is not read again at every Get.
    s.loaded = true;
    const std::filesystem::path file = FilePath();
    const platform::FileBytes read = platform::ReadFileBytes(file, kLargestFile);
    std::string why;
    Values v;
    if (read.status == platform::FileBytes::Status::Ok &&
        !FromJson(std::string_view(reinterpret_cast<const char*>(read.bytes.data()), read.bytes.size()), v, why)) {
        v = Values{};
    } else if (read.status == platform::FileBytes::Status::TooLarge) {
        why = "it is larger than " + std::to_string(kLargestFile) + " bytes";
    } else if (read.status == platform::FileBytes::Status::Unreadable) {
        why = read.error;
    }
    // A status not handled above leaves `why` empty: the defaults then come into force with no
    // warning and nothing is moved.
    if (!why.empty()) {
        const platform::MovedAside moved = platform::MoveAside(file, "damaged", platform::kDamagedCopiesKept);
        engine::Log::Warning("The comfort settings did not load (" + why + "); the defaults are used" +
                             (moved.ok ? " and the file is kept as " + moved.copy.string()
                                       : " and the file could not be kept aside (" + moved.error + ")"));
    }
    InForce(v);
}

void ComfortSettings::InForce(const Values& v) {
    State& s = state();
    s.values = v;
    if (s.defaultControls) {
        s.values.oneButton = false;
        s.values.swapTouchHalves = false;
        s.values.bindings = DefaultBindings();
    }
    Apply(s.values);
}

void ComfortSettings::KeepDefaultControls(bool on) {
    State& s = state();
    s.defaultControls = on;
    // Switching off needs the file again, because InForce has overwritten the controls in memory.
    // Before the first load there is nothing to redo: the load will find the flag already set.
    if (s.loaded) Reload();
}

bool ComfortSettings::Set(const Values& v) {
    State& s = state();
    // Without this the next Get would load the file over the values just set.
    s.loaded = true;
    InForce(v);
    std::string error;
    // Writes `v` as passed, not s.values, whose controls InForce may have replaced.
    if (!platform::WriteFileAtomically(FilePath(), ToJson(v), error)) {
        engine::Log::Error("The comfort settings could not be saved: " + error);
        return false;
    }
    return true;
}

void ComfortSettings::Apply(const Values& v) {
    engine::TextField::SetSizeScale(v.largerText ? kLargerTextScale : 1.0f);
    engine::AnimationClip::SetReduceMotion(v.reduceMotion);
}

bool ComfortSettings::FromJson(std::string_view text, Values& out, std::string& error) {
    // With exceptions turned off, malformed text comes back as a discarded value, which the next
    // test catches.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "it is not a JSON object";
        return false;
    }
    // Everything is read into a local that starts from the defaults and reaches `out` only at the
    // end, so a failure halfway leaves the caller's values alone.
    Values v;
    const std::pair<const char*, bool*> flags[] = {
        {"reduceFlashing", &v.reduceFlashing}, {"reduceMotion", &v.reduceMotion},
        {"largerText", &v.largerText},         {"visualSoundCues", &v.visualSoundCues},
        {"oneButton", &v.oneButton},           {"swapTouchHalves", &v.swapTouchHalves},
    };
    for (const auto& [name, flag] : flags) {
        if (!j.contains(name)) continue;
        if (!j[name].is_boolean()) {
            error = std::string(name) + " is not true or false";
            return false;
        }
        *flag = j[name].get<bool>();
    }
    if (j.contains("controls")) {
        const nlohmann::json& controls = j["controls"];
        if (!controls.is_object()) {
            error = "controls is not an object";
            return false;
        }
        for (std::size_t a = 0; a < kActions; ++a) {
            if (!controls.contains(kActionNames[a])) continue;
            const nlohmann::json& b = controls[kActionNames[a]];
            if (!b.is_object()) {
                error = std::string("controls.") + kActionNames[a] + " is not an object";
                return false;
            }
            Binding& binding = v.bindings[a];
            if (!ReadNames(b, "keys", binding.keys, engine::KeyFromName, error) ||
                !ReadNames(b, "buttons", binding.buttons, engine::GamepadButtonFromName, error)) {
                // Puts the path in front of the message from ReadNames: for the egg action, "keys
                // holds something that is not a name" becomes "controls.egg.keys holds something
                // that is not a name".
                error = std::string("controls.") + kActionNames[a] + "." + error;
                return false;
            }
        }
    }
    out = v;
    return true;
}

std::string ComfortSettings::ToJson(const Values& v) {
    nlohmann::json controls = nlohmann::json::object();
    for (std::size_t a = 0; a < kActions; ++a) controls[kActionNames[a]] = BindingJson(v.bindings[a]);
    const nlohmann::json j = {
        {"reduceFlashing", v.reduceFlashing}, {"reduceMotion", v.reduceMotion},   {"largerText", v.largerText},
        {"visualSoundCues", v.visualSoundCues}, {"oneButton", v.oneButton},       {"swapTouchHalves", v.swapTouchHalves},
        {"controls", controls},
    };
    return j.dump(2) + "\n";
}

// Goes through Get, so the first call may read the file. Empty slots are skipped, and an action
// with no bindings is never pressed.
bool ComfortSettings::Pressed(Action action) {
    const Binding& b = Get().bindings[static_cast<std::size_t>(action)];
    for (Key k : b.keys) {
        if (k != Key::Other && engine::Input::GetKeyDown(k)) return true;
    }
    for (GamepadButton g : b.buttons) {
        if (g != GamepadButton::Other && engine::Input::GetButtonDown(g)) return true;
    }
    return false;
}
