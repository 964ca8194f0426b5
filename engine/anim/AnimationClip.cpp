/*
 * Builds clips from JSON or piece by piece through the Add methods, then writes their values at a
 * given time onto a hierarchy of objects. FromJson checks each part of the description and
 * collects curves, sprite tracks and events, while the latest time seen sets the least length the
 * clip can have. Apply then samples the curves and picks the current sprite frames, finding its
 * targets by path from the root on each call. Both lookups are binary searches, so keys and frames
 * have to be in time order before Apply runs. Events are only stored here in time order; Apply
 * does not fire them.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/anim/AnimatedProperties.h"
#include "engine/base/Context.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/SpriteRef.h"
#include "engine/ui/RectTransform.h"

namespace engine {

using nlohmann::json;

AnimationCurve::AnimationCurve(std::vector<Key> keys, Interpolation interpolation)
    : keys_(std::move(keys)), interpolation_(interpolation) {
    // Evaluate searches by time, so the keys must ascend. A stable sort keeps keys of equal time
    // in their given order, which allows a jump: with (0,0), (1,0), (1,5), (2,5) the value is 0 up
    // to time 1 and 5 from there on.
    std::stable_sort(keys_.begin(), keys_.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
}

// Outside the keys the nearest end value holds, and a curve without keys gives 0. The two clamps
// also guarantee that the search below lands strictly inside the list, so both i - 1 and i are
// valid.
float AnimationCurve::Evaluate(float time) const {
    if (keys_.empty()) return 0;
    if (time <= keys_.front().time) return keys_.front().value;
    if (time >= keys_.back().time) return keys_.back().value;
    // The first key after `time`; there is one before it too.
    const auto after = std::upper_bound(keys_.begin(), keys_.end(), time, [](float t, const Key& k) { return t < k.time; });
    const std::size_t i = static_cast<std::size_t>(after - keys_.begin());
    const Key& a = keys_[i - 1];
    const Key& b = keys_[i];
    const float span = b.time - a.time;
    // Constant holds the earlier key until the next one is reached: (0,1), (2,0) still gives 1 at
    // 1.9. The span test guards the division below.
    if (interpolation_ == Interpolation::Constant || span <= 0) return a.value;
    const float u = (time - a.time) / span;
    // For keys (1,10) and (3,20) at time 1.5, u is 0.25 and the result 12.5.
    if (interpolation_ == Interpolation::Linear) return a.value + (b.value - a.value) * u;
    // Cubic Hermite with tangents through the neighbours, flat at the ends.
    auto tangent = [&](std::size_t k) -> float {
        // An inner key takes the slope between its two neighbours: for (0,0), (1,2), (4,8) the
        // middle one gets 8 / 4 = 2. The first and last keys get 0, so the motion eases in and
        // out.
        if (k == 0 || k + 1 >= keys_.size()) return 0;
        const float dt = keys_[k + 1].time - keys_[k - 1].time;
        return dt > 0 ? (keys_[k + 1].value - keys_[k - 1].value) / dt : 0;
    };
    // Tangents are slopes per unit of time, but the polynomial runs over u from 0 to 1, hence the
    // scaling by the span.
    const float m0 = tangent(i - 1) * span;
    const float m1 = tangent(i) * span;
    const float u2 = u * u;
    const float u3 = u2 * u;
    // At u = 0 only a.value has weight and at u = 1 only b.value, so the curve passes through its
    // keys, though it may overshoot between them. With just (0,0) and (1,1), time 0.25 gives about
    // 0.156 instead of the linear 0.25.
    return (2 * u3 - 3 * u2 + 1) * a.value + (u3 - 2 * u2 + u) * m0 + (-2 * u3 + 3 * u2) * b.value + (u3 - u2) * m1;
}

namespace {

// Writes floatName only when the text is not in the table. "rotation" and "alpha" are short forms
// of "rotation.z" and "color.a".
bool ParseProperty(const std::string& text, AnimatedProperty& out, std::string& floatName) {
    static const struct {
        const char* name;
        AnimatedProperty property;
    } kNames[] = {
        {"position.x", AnimatedProperty::PositionX},  {"position.y", AnimatedProperty::PositionY},
        {"position.z", AnimatedProperty::PositionZ},  {"rotation.x", AnimatedProperty::RotationX},
        {"rotation.y", AnimatedProperty::RotationY},  {"rotation.z", AnimatedProperty::RotationZ},
        {"rotation", AnimatedProperty::RotationZ},    {"scale.x", AnimatedProperty::ScaleX},
        {"scale.y", AnimatedProperty::ScaleY},        {"scale.z", AnimatedProperty::ScaleZ},
        {"anchoredPosition.x", AnimatedProperty::AnchoredX}, {"anchoredPosition.y", AnimatedProperty::AnchoredY},
        {"size.x", AnimatedProperty::SizeX},          {"size.y", AnimatedProperty::SizeY},
        {"color.r", AnimatedProperty::ColorR},        {"color.g", AnimatedProperty::ColorG},
        {"color.b", AnimatedProperty::ColorB},        {"color.a", AnimatedProperty::ColorA},
        {"alpha", AnimatedProperty::ColorA},          {"active", AnimatedProperty::Active},
        {"enabled", AnimatedProperty::Enabled},
    };
    for (const auto& n : kNames) {
        if (text == n.name) {
            out = n.property;
            return true;
        }
    }
    // Anything else is a float property a component kind registered.
    if (text.empty() || text.find('.') != std::string::npos) return false;
    // Registration is not checked here. A misspelt dotted name such as "position.w" fails at load,
    // but a misspelt plain name is accepted and later finds no target in Apply.
    out = AnimatedProperty::Float;
    floatName = text;
    return true;
}

// Appends keys in the order listed, since the AnimationCurve constructor sorts them. Errors carry
// no clip name; FromJson puts it in front.
bool ReadKeys(const json& desc, std::vector<AnimationCurve::Key>& keys, std::string& error) {
    auto it = desc.find("keys");
    if (it == desc.end() || !it->is_array() || it->empty()) {
        error = "a curve needs a non-empty \"keys\" list";
        return false;
    }
    for (const json& k : *it) {
        float t = 0;
        float v = 0;
        // Booleans become 1 and 0, so an "active" or "enabled" curve can be written with true and
        // false; Apply tests against 0.5.
        if (k.is_array() && k.size() == 2 && k[0].is_number() && (k[1].is_number() || k[1].is_boolean())) {
            t = k[0].get<float>();
            v = k[1].is_boolean() ? (k[1].get<bool>() ? 1.0f : 0.0f) : k[1].get<float>();
        } else {
            error = "a key is [time, value]";
            return false;
        }
        // Checked after the conversion, because a number such as 1e39 is valid JSON but too large
        // for a float.
        if (!std::isfinite(t) || !std::isfinite(v) || t < 0) {
            error = "key times are finite and not negative";
            return false;
        }
        keys.push_back({t, v});
    }
    return true;
}

// Accepts either "names" at a fixed rate or "frames" with their own times; "names" wins when both
// are present. Raises `end` to cover the track and never lowers it.
bool ReadSpriteTrack(const json& desc, SpriteTrack& track, float& end, std::string& error) {
    track.path = desc.value("path", std::string());
    track.component = desc.value("component", std::string());
    const std::string sheet = desc.value("sheet", std::string());
    if (auto names = desc.find("names"); names != desc.end()) {
        // A frame sequence at a fixed rate.
        const float fps = desc.value("fps", 12.0f);
        // Written as !(fps > 0) so that NaN is refused along with zero and negatives.
        if (!names->is_array() || names->empty() || !(fps > 0) || sheet.empty()) {
            error = "a sprite sequence needs a sheet, names and a positive fps";
            return false;
        }
        float t = 0;
        for (const json& n : *names) {
            if (!n.is_string()) {
                error = "sprite names are strings";
                return false;
            }
            track.frames.push_back({t, LoadSheetSprite(sheet, n.get<std::string>())});
            t += 1.0f / fps;
        }
        // By now t is one step past the last frame, so that frame gets its full share of time:
        // four names at 8 fps start at 0, 0.125, 0.25 and 0.375, and end at 0.5.
        end = std::max(end, t);
        return true;
    }
    auto frames = desc.find("frames");
    if (frames == desc.end() || !frames->is_array() || frames->empty()) {
        error = "a sprite track needs \"frames\" or \"names\"";
        return false;
    }
    for (const json& f : *frames) {
        // The two forms may be mixed in one list. A pair needs the track's sheet to look its name
        // up in, while an object brings its own sprite reference.
        if (f.is_array() && f.size() == 2 && f[0].is_number() && f[1].is_string() && !sheet.empty()) {
            track.frames.push_back({f[0].get<float>(), LoadSheetSprite(sheet, f[1].get<std::string>())});
        } else if (f.is_object() && f.contains("time") && f["time"].is_number() && f.contains("sprite")) {
            track.frames.push_back({f["time"].get<float>(), LoadSpriteRef(f["sprite"])});
        } else {
            error = "a sprite frame is [time, name] (with a sheet) or {\"time\", \"sprite\"}";
            return false;
        }
        // Explicit frames count only up to the start of the last one; the clip's "length" has to
        // be longer for that frame to stay on show before the clip ends.
        end = std::max(end, track.frames.back().time);
    }
    // Apply searches the frames by time. Of frames with equal times, the one listed last is shown.
    std::stable_sort(track.frames.begin(), track.frames.end(),
                     [](const SpriteTrack::Frame& a, const SpriteTrack::Frame& b) { return a.time < b.time; });
    return true;
}

}  // namespace

// All or nothing: the first bad entry returns null with the reason in `error`, and the partly
// built clip is discarded.
std::unique_ptr<AnimationClip> AnimationClip::FromJson(const json& desc, std::string& error) {
    if (!desc.is_object() || !desc.contains("name") || !desc["name"].is_string()) {
        error = "a clip needs a name";
        return nullptr;
    }
    auto clip = std::make_unique<AnimationClip>();
    clip->name_ = desc["name"].get<std::string>();
    clip->loop_ = desc.value("loop", false);
    clip->decorativeMotion_ = desc.value("decorativeMotion", false);
    float end = 0;
    if (auto curves = desc.find("curves"); curves != desc.end()) {
        if (!curves->is_array()) {
            error = "clip " + clip->name_ + ": \"curves\" is a list";
            return nullptr;
        }
        for (const json& c : *curves) {
            CurveBinding b;
            // An entry that is not an object yields an empty property, which ParseProperty
            // refuses. The value() calls further down need an object, so this has to come first.
            const std::string property = c.is_object() ? c.value("property", std::string()) : std::string();
            if (!ParseProperty(property, b.property, b.floatName)) {
                error = "clip " + clip->name_ + ": unknown property \"" + property + "\"";
                return nullptr;
            }
            b.path = c.value("path", std::string());
            b.component = c.value("component", std::string());
            // For colours and floats an empty component means any kind, but Apply finds the
            // component to enable by comparing its kind name with this text.
            if (b.property == AnimatedProperty::Enabled && b.component.empty()) {
                error = "clip " + clip->name_ + ": an \"enabled\" curve names its component";
                return nullptr;
            }
            std::vector<AnimationCurve::Key> keys;
            if (!ReadKeys(c, keys, error)) {
                error = "clip " + clip->name_ + ": " + error;
                return nullptr;
            }
            const std::string interp = c.value("interpolation", std::string("linear"));
            AnimationCurve::Interpolation mode = AnimationCurve::Interpolation::Linear;
            // On/off properties are always stepped, whatever the entry asks for. Interpolated
            // linearly, keys (0,0), (2,1) would cross 0.5 and switch on at time 1 instead of 2.
            if (interp == "constant" || b.property == AnimatedProperty::Active || b.property == AnimatedProperty::Enabled) {
                mode = AnimationCurve::Interpolation::Constant;
            } else if (interp == "smooth") {
                mode = AnimationCurve::Interpolation::Smooth;
            } else if (interp != "linear") {
                error = "clip " + clip->name_ + ": unknown interpolation \"" + interp + "\"";
                return nullptr;
            }
            b.curve = AnimationCurve(std::move(keys), mode);
            // Read before the binding is moved into the list on the next line.
            end = std::max(end, b.curve.endTime());
            clip->curves_.push_back(std::move(b));
        }
    }
    if (auto sprites = desc.find("sprites"); sprites != desc.end()) {
        if (!sprites->is_array()) {
            error = "clip " + clip->name_ + ": \"sprites\" is a list";
            return nullptr;
        }
        for (const json& s : *sprites) {
            SpriteTrack track;
            if (!s.is_object() || !ReadSpriteTrack(s, track, end, error)) {
                // An entry that is not an object never reaches ReadSpriteTrack, so there may be no
                // message yet to pass on.
                error = "clip " + clip->name_ + ": " + (error.empty() ? std::string("bad sprite track") : error);
                return nullptr;
            }
            clip->sprites_.push_back(std::move(track));
        }
    }
    if (auto events = desc.find("events"); events != desc.end()) {
        if (!events->is_array()) {
            error = "clip " + clip->name_ + ": \"events\" is a list";
            return nullptr;
        }
        for (const json& e : *events) {
            if (!e.is_object() || !e.contains("function") || !e["function"].is_string()) {
                error = "clip " + clip->name_ + ": an event names its function";
                return nullptr;
            }
            AnimationEvent ev;
            ev.time = e.value("time", 0.0f);
            ev.functionName = e["function"].get<std::string>();
            ev.stringParameter = e.value("string", std::string());
            ev.floatParameter = e.value("float", 0.0f);
            ev.intParameter = e.value("int", 0);
            if (!(ev.time >= 0)) {
                error = "clip " + clip->name_ + ": event times are not negative";
                return nullptr;
            }
            end = std::max(end, ev.time);
            clip->AddEvent(ev);
        }
    }
    const float length = desc.value("length", end);
    if (!(length >= 0) || !std::isfinite(length)) {
        error = "clip " + clip->name_ + ": the length is not negative";
        return nullptr;
    }
    // "length" can extend the clip but not cut it: with the last key at 1.5, a length of 2 gives 2
    // and a length of 1 gives 1.5.
    clip->length_ = std::max(length, end);
    return clip;
}

// Grows the length to cover the curve, which FromJson does for itself through `end`.
void AnimationClip::AddCurve(CurveBinding curve) {
    length_ = std::max(length_, curve.curve.endTime());
    curves_.push_back(std::move(curve));
}

// The frames must already be in time order; they are stored as given, and both the length and the
// search in Apply depend on it.
void AnimationClip::AddSpriteTrack(SpriteTrack track) {
    if (!track.frames.empty()) length_ = std::max(length_, track.frames.back().time);
    sprites_.push_back(std::move(track));
}

// An event equal to a stored one is dropped. Others go in after those of the same time, so
// simultaneous events keep the order in which they were added. The length stays as it is; FromJson
// counts event times itself.
void AnimationClip::AddEvent(const AnimationEvent& event) {
    if (std::find(events_.begin(), events_.end(), event) != events_.end()) return;
    const auto at = std::upper_bound(events_.begin(), events_.end(), event.time,
                                     [](float t, const AnimationEvent& e) { return t < e.time; });
    events_.insert(at, event);
}

namespace {

// An empty path means the root itself. Null means nothing was found at the path, and Apply then
// skips that binding and carries on with the rest.
SceneObject* Target(SceneObject& root, const std::string& path) {
    if (path.empty()) return &root;
    Transform* t = root.transform().Find(path);
    return t ? &t->object() : nullptr;
}

// Changes one axis and writes the whole vector back, so the other two keep their current values.
// The axis index is the distance from the X enumerator, which needs X, Y and Z to stay consecutive
// in the enum. Position and scale are left alone when the value is already there.
void SetAxis(Transform& t, AnimatedProperty p, float v) {
    switch (p) {
        case AnimatedProperty::PositionX:
        case AnimatedProperty::PositionY:
        case AnimatedProperty::PositionZ: {
            Vec3 pos = t.localPosition();
            const int axis = static_cast<int>(p) - static_cast<int>(AnimatedProperty::PositionX);
            if (pos[axis] == v) return;
            pos[axis] = v;
            t.SetLocalPosition(pos);
            return;
        }
        case AnimatedProperty::RotationX:
        case AnimatedProperty::RotationY:
        case AnimatedProperty::RotationZ: {
            Vec3 e = t.localEulerAngles();
            const int axis = static_cast<int>(p) - static_cast<int>(AnimatedProperty::RotationX);
            e[axis] = v;
            t.SetLocalEulerAngles(e);
            return;
        }
        case AnimatedProperty::ScaleX:
        case AnimatedProperty::ScaleY:
        case AnimatedProperty::ScaleZ: {
            Vec3 s = t.localScale();
            const int axis = static_cast<int>(p) - static_cast<int>(AnimatedProperty::ScaleX);
            if (s[axis] == v) return;
            s[axis] = v;
            t.SetLocalScale(s);
            return;
        }
        default:
            return;
    }
}

}  // namespace

namespace {
bool IsPlacement(AnimatedProperty p) {
    // Relies on enum order: moving an enumerator across SizeY changes which curves reduced motion
    // holds still.
    return p <= AnimatedProperty::SizeY;
}
}  // namespace

// Does nothing without a current context, and the getter then reports false. Apply reads the flag
// from the context of the root's world instead.
void AnimationClip::SetReduceMotion(bool on) {
    if (Context* c = Context::Current()) c->reduceMotion = on;
}
bool AnimationClip::reduceMotion() {
    const Context* c = Context::Current();
    return c && c->reduceMotion;
}

// Time is used as given, without wrapping, so looping is up to the caller. Curves are written in
// list order, and where two drive the same property the later one wins.
void AnimationClip::Apply(SceneObject& root, float time) const {
    const bool still = decorativeMotion_ && root.world().context().reduceMotion;
    for (const CurveBinding& b : curves_) {
        SceneObject* o = Target(root, b.path);
        if (!o) continue;
        const bool rest = still && IsPlacement(b.property);
        // Under reduced motion, placement curves of a decorative clip rest at one pose: the start
        // for a loop, the end for a clip that plays once. A panel sliding from x = -200 to 0 thus
        // sits at 0 at once, while its colours and sprites still animate.
        const float v = b.curve.Evaluate(rest ? (loop_ ? 0.0f : b.curve.endTime()) : time);
        switch (b.property) {
            case AnimatedProperty::AnchoredX:
            case AnimatedProperty::AnchoredY:
                if (RectTransform* r = RectTransform::Of(*o)) {
                    Vec2 a = r->anchoredPosition();
                    a[b.property == AnimatedProperty::AnchoredX ? 0 : 1] = v;
                    r->SetAnchoredPosition(a);
                }
                break;
            case AnimatedProperty::SizeX:
            case AnimatedProperty::SizeY:
                if (RectTransform* r = RectTransform::Of(*o)) {
                    Vec2 s = r->sizeDelta();
                    s[b.property == AnimatedProperty::SizeX ? 0 : 1] = v;
                    r->SetSizeDelta(s);
                }
                break;
            case AnimatedProperty::ColorR:
            case AnimatedProperty::ColorG:
            case AnimatedProperty::ColorB:
            case AnimatedProperty::ColorA: {
                AnimatedProperties::GetColor get = nullptr;
                AnimatedProperties::SetColor set = nullptr;
                if (Component* c = AnimatedProperties::FindColorTarget(*o, b.component, get, set)) {
                    glm::vec4 color = get(*c);
                    // The other channels keep the component's present values. Like the axes, this
                    // needs R, G, B and A to be consecutive in the enum.
                    color[static_cast<int>(b.property) - static_cast<int>(AnimatedProperty::ColorR)] = v;
                    set(*c, color);
                }
                break;
            }
            case AnimatedProperty::Active:
                // Calls SetActive only on a real change, not on each Apply.
                if (o->activeSelf() != (v > 0.5f)) o->SetActive(v > 0.5f);
                break;
            case AnimatedProperty::Enabled:
                for (const auto& c : o->components()) {
                    // Only the first live component of the kind is switched; one already marked
                    // for destruction is passed over.
                    if (!c->isDestroyRequested() && c->KindName() == b.component) {
                        c->SetEnabled(v > 0.5f);
                        break;
                    }
                }
                break;
            case AnimatedProperty::Float: {
                AnimatedProperties::SetFloat set = nullptr;
                if (Component* c = AnimatedProperties::FindFloatTarget(*o, b.component, b.floatName, set)) set(*c, v);
                break;
            }
            default:
                // What remains is position, rotation and scale, which every object has through its
                // transform.
                SetAxis(o->transform(), b.property, v);
                break;
        }
    }
    for (const SpriteTrack& s : sprites_) {
        if (s.frames.empty()) continue;
        SceneObject* o = Target(root, s.path);
        if (!o) continue;
        const auto after = std::upper_bound(s.frames.begin(), s.frames.end(), time,
                                            [](float t, const SpriteTrack::Frame& f) { return t < f.time; });
        // The frame in force is the last one that has started: with frames at 0, 0.125 and 0.25,
        // time 0.2 shows the second. Before the first frame's time the first is shown, and after
        // the last one it stays.
        const SpriteTrack::Frame& f = after == s.frames.begin() ? s.frames.front() : *(after - 1);
        AnimatedProperties::SetSprite set = nullptr;
        if (Component* c = AnimatedProperties::FindSpriteTarget(*o, s.component, set)) set(*c, f.sprite);
    }
}

}  // namespace engine
