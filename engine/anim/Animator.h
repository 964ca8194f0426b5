#pragma once
// The animator: runs a controller's layers on its object. Every frame (after the frame's routines)
// each layer advances its state by scaled time, or by unscaled time when the state (or the whole
// animator) says so, fires the events its clip passes, takes at most one transition, and poses the
// object with the state's clip. A trigger stays set until a transition uses it or it is reset.
// Transitions are immediate. Enabling the animator again starts it over from its default states
// and parameter values unless it keeps its state.
//
// Scene-file properties: "controller" (resource path), "updateMode" ("normal" or "unscaled"),
// "speed", "keepStateOnDisable".
#include <nlohmann/json_fwd.hpp>

#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Component.h"

namespace engine {

struct AnimatorStateInfo {
    int shortNameHash = 0;
    int fullPathHash = 0;
    int tagHash = 0;
    float normalizedTime = 0;  // whole passes plus the fraction of the current one
    float length = 0;          // seconds of the state's clip
    float speed = 1;
    bool loop = false;

    bool IsName(std::string_view name) const {
        const int h = AnimatorHash(name);
        return h == shortNameHash || h == fullPathHash;
    }
    bool IsTag(std::string_view tag) const { return AnimatorHash(tag) == tagHash; }
};

class Animator : public Component {
    ENGINE_COMPONENT(Animator)
public:
    enum class UpdateMode { Normal, UnscaledTime };

    static int StringToHash(std::string_view name) { return AnimatorHash(name); }

    AnimatorController* runtimeAnimatorController() const { return controller_; }
    // Starts over with the new controller's defaults.
    void SetController(AnimatorController* controller);

    // Parameters by id (StringToHash of the name) or by name; a parameter the controller does
    // not have, or of another type, is reported once and changes nothing.
    void SetBool(int id, bool value) { Write(id, {}, AnimatorParameterType::Bool, value ? 1.0f : 0.0f); }
    void SetBool(std::string_view name, bool value) { Write(StringToHash(name), name, AnimatorParameterType::Bool, value ? 1.0f : 0.0f); }
    bool GetBool(int id) const { return Read(id, {}, AnimatorParameterType::Bool) != 0; }
    bool GetBool(std::string_view name) const { return Read(StringToHash(name), name, AnimatorParameterType::Bool) != 0; }
    void SetTrigger(int id) { Write(id, {}, AnimatorParameterType::Trigger, 1); }
    void SetTrigger(std::string_view name) { Write(StringToHash(name), name, AnimatorParameterType::Trigger, 1); }
    void ResetTrigger(int id) { Write(id, {}, AnimatorParameterType::Trigger, 0); }
    void ResetTrigger(std::string_view name) { Write(StringToHash(name), name, AnimatorParameterType::Trigger, 0); }
    void SetInteger(int id, int value) { Write(id, {}, AnimatorParameterType::Int, static_cast<float>(value)); }
    void SetInteger(std::string_view name, int value) { Write(StringToHash(name), name, AnimatorParameterType::Int, static_cast<float>(value)); }
    int GetInteger(int id) const { return static_cast<int>(Read(id, {}, AnimatorParameterType::Int)); }
    int GetInteger(std::string_view name) const { return static_cast<int>(Read(StringToHash(name), name, AnimatorParameterType::Int)); }
    void SetFloat(int id, float value) { Write(id, {}, AnimatorParameterType::Float, value); }
    void SetFloat(std::string_view name, float value) { Write(StringToHash(name), name, AnimatorParameterType::Float, value); }
    float GetFloat(int id) const { return Read(id, {}, AnimatorParameterType::Float); }
    float GetFloat(std::string_view name) const { return Read(StringToHash(name), name, AnimatorParameterType::Float); }
    bool HasParameter(int id) const { return controller_ && controller_->FindParameter(id) >= 0; }

    // Puts a layer into a state at a normalized time (0: its start); the next animation step runs
    // it from there. A negative layer means the first layer that has the state.
    void Play(std::string_view state, int layer = -1, float normalizedTime = 0);
    void Play(int stateHash, int layer = -1, float normalizedTime = 0);

    int layerCount() const;
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;

    float speed() const { return speed_; }
    void SetSpeed(float s) { speed_ = s; }
    UpdateMode updateMode() const { return updateMode_; }
    void SetUpdateMode(UpdateMode m) { updateMode_ = m; }
    bool keepStateOnDisable() const { return keepState_; }
    void SetKeepStateOnDisable(bool keep) { keepState_ = keep; }

    // One animation step (the animation system calls it).
    void Update(float scaledDelta, float unscaledDelta);
    // Back to the default states and parameter values.
    void Rebind();

    void Load(const nlohmann::json& properties) override;
    void Dump(nlohmann::json& out) const override;
    void OnEnable() override;
    void OnDisable() override;

private:
    struct LayerRun {
        int state = 0;
        float time = 0;       // seconds in the state, not wrapped
        bool entered = true;  // events at the entry time still to fire
        unsigned long long serial = 0;  // counts entries, so a step sees a Play from an event
    };

    int ParameterIndex(int id, std::string_view name, AnimatorParameterType type) const;
    void Write(int id, std::string_view name, AnimatorParameterType type, float value);
    float Read(int id, std::string_view name, AnimatorParameterType type) const;
    void EnterState(std::size_t layer, int state, float normalizedTime);
    bool ConditionsHold(const AnimatorTransition& t) const;
    const AnimatorTransition* ChooseTransition(std::size_t layer, float before, float after) const;
    // False when firing made the animator stop (its object was deactivated or destroyed).
    bool FireEvents(const AnimatorState& state, float from, float to, bool includeFrom);
    bool Dispatch(const AnimationEvent& e);
    float ClipLength(const AnimatorState& state) const;
    bool StateLoops(const AnimatorState& state) const;

    AnimatorController* controller_ = nullptr;
    std::vector<float> values_;
    std::vector<LayerRun> runs_;
    std::vector<int> consumed_;
    mutable std::vector<int> warned_;
    unsigned long long serial_ = 0;  // counts controller changes
    float speed_ = 1;
    UpdateMode updateMode_ = UpdateMode::Normal;
    bool keepState_ = false;
    bool registered_ = false;
};

}  // namespace engine
