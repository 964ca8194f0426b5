#pragma once
// Animation clips: curves over time for properties of an object and its children (placement,
// anchored position and size, colour and alpha, the active flag, a component's enabled flag,
// registered float properties), sprite-frame sequences, and events. A clip loops or holds its
// last pose. Targets are found by path below the animated object each time the clip is applied,
// so objects that come and go under it never leave a clip pointing at nothing.
#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationEvent.h"

namespace engine {

class SceneObject;
class Sprite;

class AnimationCurve {
public:
    enum class Interpolation { Linear, Constant, Smooth };
    struct Key {
        float time;
        float value;
    };

    AnimationCurve() = default;
    AnimationCurve(std::vector<Key> keys, Interpolation interpolation = Interpolation::Linear);
    // Holds the first and last values outside the keys; 0 without keys.
    float Evaluate(float time) const;
    const std::vector<Key>& keys() const { return keys_; }
    Interpolation interpolation() const { return interpolation_; }
    float endTime() const { return keys_.empty() ? 0 : keys_.back().time; }

private:
    std::vector<Key> keys_;
    Interpolation interpolation_ = Interpolation::Linear;
};

enum class AnimatedProperty {
    PositionX, PositionY, PositionZ,
    RotationX, RotationY, RotationZ,
    ScaleX, ScaleY, ScaleZ,
    AnchoredX, AnchoredY,
    SizeX, SizeY,
    ColorR, ColorG, ColorB, ColorA,
    Active,
    Enabled,
    Float,
};

struct CurveBinding {
    std::string path;       // below the animated object; empty for the object itself
    AnimatedProperty property = AnimatedProperty::PositionX;
    std::string component;  // kind for colour, enabled and float properties; empty: the first fitting one
    std::string floatName;  // for AnimatedProperty::Float
    AnimationCurve curve;
};

struct SpriteTrack {
    struct Frame {
        float time;
        const Sprite* sprite;
    };
    std::string path;
    std::string component;
    std::vector<Frame> frames;  // by time; each frame shows until the next one
};

class AnimationClip {
public:
    // Reads one clip; nullptr with `error` set when it is malformed.
    static std::unique_ptr<AnimationClip> FromJson(const nlohmann::json& desc, std::string& error);

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    // Seconds; at least the last key of every curve unless given longer.
    float length() const { return length_; }
    void SetLength(float seconds) { length_ = seconds; }
    bool isLooping() const { return loop_; }
    void SetLooping(bool loop) { loop_ = loop; }
    // A clip whose movement only decorates (a bounce, a wobble, a drift): while motion is reduced
    // its placement curves (position, rotation, scale, anchored position, size) hold their resting
    // value, the last key's (the first key's for a looping clip), and its other curves play as
    // usual, so what it shows still appears and fades. JSON: "decorativeMotion": true.
    bool isDecorativeMotion() const { return decorativeMotion_; }
    void SetDecorativeMotion(bool on) { decorativeMotion_ = on; }
    // The player's choice of reduced motion, for every clip the application in use plays (an
    // application's clips read its own: Apply asks the world of the object it is applied to).
    static void SetReduceMotion(bool on);
    static bool reduceMotion();

    const std::vector<CurveBinding>& curves() const { return curves_; }
    const std::vector<SpriteTrack>& spriteTracks() const { return sprites_; }
    void AddCurve(CurveBinding curve);
    void AddSpriteTrack(SpriteTrack track);

    // Events by time.
    const std::vector<AnimationEvent>& events() const { return events_; }
    // Adding an event that the clip already has (same time, method and arguments) changes nothing,
    // so code that adds its event every time a scene starts does not make it fire twice.
    void AddEvent(const AnimationEvent& event);

    // Poses `root` and its children as the clip says at `time` (clip time, within the length).
    void Apply(SceneObject& root, float time) const;

private:
    std::string name_;
    float length_ = 0;
    bool loop_ = false;
    bool decorativeMotion_ = false;
    std::vector<CurveBinding> curves_;
    std::vector<SpriteTrack> sprites_;
    std::vector<AnimationEvent> events_;
};

}  // namespace engine
