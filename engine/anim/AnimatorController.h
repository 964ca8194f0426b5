#pragma once
// Animator controllers, defined in content ("Animators/Bird" is assets/Animators/Bird.json):
// parameters (bool, trigger, int, float), layers of states with a name, a tag, a clip, a speed and
// an unscaled-time flag, transitions with conditions on parameters and an optional exit time, the
// transitions from any state, and the clips themselves. Parameters and states are known by ids
// hashed from their names.
//
//   {"parameters": [{"name": "isPlayerAlive", "type": "bool", "default": true},
//                   {"name": "OnClick", "type": "trigger"}, {"name": "Lives", "type": "int"}],
//    "clips": [{"name": "Flap", "length": 0.3, "loop": false,
//               "sprites": [{"sheet": "Art/Skins/DefaultBirdSpriteSheet", "frames": [[0, "RightFlap"], [0.15, "RightIdle"]]}],
//               "curves": [{"path": "Wing", "property": "rotation.z", "keys": [[0, 0], [0.3, 40]],
//                           "interpolation": "linear"}],
//               "events": [{"time": 0.3, "function": "FlapEnded", "string": "", "float": 0, "int": 0}]}],
//    "layers": [{"name": "Base Layer", "weight": 1, "default": "Idle",
//                "states": [{"name": "Idle", "clip": "Idle", "tag": "", "speed": 1, "unscaledTime": false,
//                            "transitions": [{"to": "Flap", "conditions": [{"parameter": "OnClick"}]},
//                                            {"to": "Sad", "conditions": [{"parameter": "Lives", "less": 1}],
//                                             "exitTime": 0.9}]}],
//                "anyState": [{"to": "Dead", "canTransitionToSelf": false,
//                              "conditions": [{"parameter": "isPlayerAlive", "is": false}]}]}]}
//
// Conditions: a trigger names only its parameter; a bool compares with "is" (true when left out);
// an int with one of "greater", "less", "equals", "notEqual"; a float with "greater" or "less".
// A transition needs conditions or an exit time (a normalized time of the state: below 1 on a
// looping state it is met once per pass, as the time passes it). Transitions from any state are
// tried first, then the state's own, in order; the first that holds is taken. A state without a
// clip counts one second per pass.
//
// Clip curve properties: "position.x|y|z", "rotation.x|y|z" (local Euler degrees; "rotation" is z),
// "scale.x|y|z", "anchoredPosition.x|y" and "size.x|y" (rectangles), "color.r|g|b|a" and "alpha"
// (of an image, a text field or a sprite renderer, or the "component" named), "active" (the object),
// "enabled" (the "component" named), or a float a component kind registered ("fillAmount",
// "fontSize"). "path" names an object below the animated one ("Panel/Title"; empty for itself).
// Interpolation is "linear", "constant" or "smooth"; "active" and "enabled" step. Sprite tracks are
// [time, name] frames of a sheet, {"time", "sprite": reference} frames, or "names" at an "fps".
// A clip's length is at least its last key, frame or event.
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
