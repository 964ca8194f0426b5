#pragma once
// Animator controllers, defined in content ("Animators/Bird" is assets/Animators/Bird.json):
// parameters (bool, trigger, int, float), layers of states with a name, a tag, a clip, a speed and
// an unscaled-time flag, transitions with conditions on parameters and an optional exit time, the
// transitions from any state, and the clips themselves. Parameters and states are known by ids
// hashed from their names.
#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/assets/Resources.h"

namespace engine {

// The id of a parameter, state or tag name (stable across runs).
int AnimatorHash(std::string_view name);

enum class AnimatorParameterType { Bool, Trigger, Int, Float };

struct AnimatorParameter {
    std::string name;
    int id = 0;
    AnimatorParameterType type = AnimatorParameterType::Bool;
    float defaultValue = 0;  // bool and trigger: 0 or 1
};

struct AnimatorCondition {
    enum class Mode { If, IfNot, Greater, Less, Equals, NotEqual };
    int parameter = 0;  // index into the parameters
    Mode mode = Mode::If;
    float threshold = 0;
};

struct AnimatorTransition {
    int to = 0;  // state index in the layer
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;  // normalized
    float offset = 0;    // normalized time the new state starts at
    bool canTransitionToSelf = true;  // for transitions from any state
};

struct AnimatorState {
    std::string name;
    int nameHash = 0;
    int fullPathHash = 0;  // "Layer.State"
    std::string tag;
    int tagHash = 0;
    int clip = -1;  // index into the controller's clips, or none
    float speed = 1;
    bool unscaledTime = false;
    std::vector<AnimatorTransition> transitions;
};

struct AnimatorLayer {
    std::string name;
    float weight = 1;
    int defaultState = 0;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> anyState;
    int FindState(int nameHash) const;
};

class AnimatorController : public Resource {
public:
    // Parses a controller document; nullptr with `error` set when it is malformed.
    static std::unique_ptr<AnimatorController> FromJson(const nlohmann::json& doc, std::string& error);
    static std::unique_ptr<AnimatorController> LoadResource(const std::filesystem::path& root, std::string_view path);

    const std::vector<AnimatorParameter>& parameters() const { return parameters_; }
    // Index of the parameter with that id, or -1.
    int FindParameter(int id) const;
    const std::vector<AnimatorLayer>& layers() const { return layers_; }

    // The controller's clips, shared by every animator that uses the controller.
    const std::vector<std::unique_ptr<AnimationClip>>& animationClips() const { return clips_; }
    // The first clip of that name, or nullptr.
    AnimationClip* FindClip(std::string_view name) const;

private:
    std::vector<AnimatorParameter> parameters_;
    std::vector<AnimatorLayer> layers_;
    std::vector<std::unique_ptr<AnimationClip>> clips_;
};

}  // namespace engine
