/*
 * Plays a controller's states on an object, layer by layer. An update moves a layer's time, fires
 * the clip events it passed, takes at most one transition and then applies the clip's pose, so
 * later layers write over earlier ones. Event receivers may call Play or Rebind in the middle of
 * this; serial_ for the whole animator and a serial in each LayerRun tell the running code that
 * what it holds is out of date. Rebind sizes values_ and runs_ to the controller, and the rest of
 * the code indexes them on that basis.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/anim/AnimationSystem.h"
#include "engine/base/Log.h"
#include "engine/core/SceneObject.h"

namespace engine {

void Animator::SetController(AnimatorController* controller) {
    controller_ = controller;
    Rebind();
}

// Starts over from the controller's defaults. Raising serial_ lets an Update or Dispatch further
// up the call stack see that runs_ and values_ were rebuilt and stop before using its old
// references.
void Animator::Rebind() {
    ++serial_;
    values_.clear();
    runs_.clear();
    if (!controller_) return;
    for (const AnimatorParameter& p : controller_->parameters()) values_.push_back(p.defaultValue);
    // The default state counts as just entered, so the first Update also fires events at time 0.
    // The layer serial restarts at 0 and so cannot reveal a rebind by itself; serial_ does that.
    for (const AnimatorLayer& l : controller_->layers()) runs_.push_back({l.defaultState, 0, true, 0});
    consumed_.reserve(controller_->parameters().size());
}

// Index into values_ when both id and type match, otherwise -1. A failed lookup is logged once per
// id, so code that asks every frame does not flood the log; Rebind does not clear that memory.
int Animator::ParameterIndex(int id, std::string_view name, AnimatorParameterType type) const {
    const int index = controller_ ? controller_->FindParameter(id) : -1;
    if (index >= 0 && controller_->parameters()[static_cast<std::size_t>(index)].type == type) return index;
    if (std::find(warned_.begin(), warned_.end(), id) == warned_.end()) {
        warned_.push_back(id);
        // Indexed by the enum's value, so the order must follow AnimatorParameterType.
        static const char* const kTypes[] = {"bool", "trigger", "int", "float"};
        // Built by appending: GCC 12 misreads `"\"" + name` as an overlapping copy.
        std::string shown;
        // An index here means the id exists with another type, so the controller can supply the
        // name even if the caller gave only an id.
        if (index >= 0 || !name.empty()) {
            shown += '"';
            shown += index >= 0 ? std::string_view(controller_->parameters()[static_cast<std::size_t>(index)].name) : name;
            shown += '"';
        } else {
            shown += "with id ";
            shown += std::to_string(id);
        }
        Log::Warning("Animator on " + object().name() + " has no " + kTypes[static_cast<int>(type)] + " parameter " + shown);
    }
    return -1;
}

// Parameters of all types share one float array. A failed lookup writes nothing, and Read returns
// 0 for it.
void Animator::Write(int id, std::string_view name, AnimatorParameterType type, float value) {
    if (const int i = ParameterIndex(id, name, type); i >= 0) values_[static_cast<std::size_t>(i)] = value;
}

float Animator::Read(int id, std::string_view name, AnimatorParameterType type) const {
    const int i = ParameterIndex(id, name, type);
    return i >= 0 ? values_[static_cast<std::size_t>(i)] : 0.0f;
}

int Animator::layerCount() const { return controller_ ? static_cast<int>(controller_->layers().size()) : 0; }

// The divisor for normalized time. 0 means the clip has no usable length; callers then take
// normalized time as 1 instead of dividing.
float Animator::ClipLength(const AnimatorState& state) const {
    if (state.clip < 0) return 1;  // a state without a clip counts its time in seconds
    const float len = controller_->animationClips()[static_cast<std::size_t>(state.clip)]->length();
    return len > 0 ? len : 0;
}

bool Animator::StateLoops(const AnimatorState& state) const {
    return state.clip >= 0 && controller_->animationClips()[static_cast<std::size_t>(state.clip)]->isLooping();
}

void Animator::Play(std::string_view state, int layer, float normalizedTime) {
    const int hash = StringToHash(state);
    if (!controller_) {
        Log::Warning("Animator on " + object().name() + " has no controller to play \"" + std::string(state) + "\"");
        return;
    }
    const auto& layers = controller_->layers();
    // Checked here although the overload below searches again, because only this one can put the
    // state's name in the warning.
    const bool known = layer < 0 ? std::any_of(layers.begin(), layers.end(), [&](const AnimatorLayer& l) { return l.FindState(hash) >= 0; })
                                 : layer < static_cast<int>(layers.size()) && layers[static_cast<std::size_t>(layer)].FindState(hash) >= 0;
    if (!known) {
        Log::Warning("Animator on " + object().name() + " has no state \"" + std::string(state) + "\"" +
                     (layer >= 0 ? " on layer " + std::to_string(layer) : std::string()));
        return;
    }
    Play(hash, layer, normalizedTime);
}

// A negative layer picks the first layer that has the state, and only that layer changes. The new
// state's entry events and pose wait for an Update.
void Animator::Play(int stateHash, int layer, float normalizedTime) {
    if (!controller_) return;
    const auto& layers = controller_->layers();
    for (std::size_t l = 0; l < layers.size(); ++l) {
        if (layer >= 0 && static_cast<int>(l) != layer) continue;
        const int s = layers[l].FindState(stateHash);
        if (s >= 0) {
            EnterState(l, s, normalizedTime);
            return;
        }
        if (layer >= 0) break;
    }
    Log::Warning("Animator on " + object().name() + " has no state with id " + std::to_string(stateHash));
}

void Animator::EnterState(std::size_t layer, int state, float normalizedTime) {
    LayerRun& run = runs_[layer];
    run.state = state;
    const AnimatorState& st = controller_->layers()[layer].states[static_cast<std::size_t>(state)];
    // An offset of 0.25 into a 2 second clip starts at 0.5 seconds. A NaN or infinite offset
    // becomes 0, since adding frame times to it would never bring run.time back to a finite value.
    run.time = (std::isfinite(normalizedTime) ? normalizedTime : 0.0f) * ClipLength(st);
    run.entered = true;
    // Tells an Update that is in the middle of this layer that the state was changed under it.
    ++run.serial;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    AnimatorStateInfo info;
    if (!controller_ || layer < 0 || layer >= layerCount()) {
        Log::Warning("Animator on " + object().name() + " has no layer " + std::to_string(layer));
        return info;
    }
    const LayerRun& run = runs_[static_cast<std::size_t>(layer)];
    const AnimatorState& st = controller_->layers()[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(run.state)];
    info.shortNameHash = st.nameHash;
    info.fullPathHash = st.fullPathHash;
    info.tagHash = st.tagHash;
    info.length = st.clip >= 0 ? controller_->animationClips()[static_cast<std::size_t>(st.clip)]->length() : 1.0f;
    const float len = ClipLength(st);
    // Not wrapped for loops: 5 seconds into a looping 2 second clip gives 2.5, the middle of the
    // third pass.
    info.normalizedTime = len > 0 ? run.time / len : 1.0f;
    info.speed = st.speed;
    info.loop = StateLoops(st);
    return info;
}

// All conditions must hold. A transition without conditions passes, which leaves its exit time, if
// it has one, as the only gate.
bool Animator::ConditionsHold(const AnimatorTransition& t) const {
    for (const AnimatorCondition& c : t.conditions) {
        const float v = values_[static_cast<std::size_t>(c.parameter)];
        bool ok = false;
        switch (c.mode) {
            case AnimatorCondition::Mode::If: ok = v != 0; break;
            case AnimatorCondition::Mode::IfNot: ok = v == 0; break;
            case AnimatorCondition::Mode::Greater: ok = v > c.threshold; break;
            case AnimatorCondition::Mode::Less: ok = v < c.threshold; break;
            case AnimatorCondition::Mode::Equals: ok = v == c.threshold; break;
            case AnimatorCondition::Mode::NotEqual: ok = v != c.threshold; break;
        }
        if (!ok) return false;
    }
    return true;
}

// The first match wins, with the layer's any-state transitions tried before the state's own. The
// times are in seconds, just before and after this step.
const AnimatorTransition* Animator::ChooseTransition(std::size_t layer, float before, float after) const {
    const AnimatorLayer& l = controller_->layers()[layer];
    const LayerRun& run = runs_[layer];
    const AnimatorState& st = l.states[static_cast<std::size_t>(run.state)];
    const float len = ClipLength(st);
    const bool loops = StateLoops(st);
    const float n0 = len > 0 ? before / len : 1.0f;
    const float n1 = len > 0 ? after / len : 1.0f;
    auto exitReached = [&](const AnimatorTransition& t) {
        if (!t.hasExitTime) return true;
        // Here the exit time stays reached once passed, so the transition can still be taken later
        // when its conditions come to hold.
        if (!loops || t.exitTime >= 1) return n1 >= t.exitTime;
        // A fraction of a looping state is reached once per pass, as the time passes it.
        const float k = std::floor(n1 - t.exitTime);
        // k is the last pass in which the exit time was reached, and it must lie after the step's
        // start. With exit time 0.75, a step from 1.5 to 1.8 gives k = 1 > 0.75 and counts; the
        // next, from 1.8 to 1.9, gives 1 > 1.05 and does not. The last clause lets exit time 0
        // count on a step that starts at 0.
        return k >= 0 && (k > n0 - t.exitTime || (n0 == 0 && t.exitTime == 0));
    };
    for (const AnimatorTransition& t : l.anyState) {
        // Without this, an any-state transition whose condition stays true would restart its own
        // target on each update.
        if (t.to == run.state && !t.canTransitionToSelf) continue;
        if (exitReached(t) && ConditionsHold(t)) return &t;
    }
    for (const AnimatorTransition& t : st.transitions) {
        if (exitReached(t) && ConditionsHold(t)) return &t;
    }
    return nullptr;
}

// Offers the event to every active component that is a receiver. False means a receiver disabled
// or rebound this animator, and the caller must stop because its state and layer references may be
// gone.
bool Animator::Dispatch(const AnimationEvent& e) {
    const unsigned long long serial = serial_;
    bool handled = false;
    const auto& comps = object().components();
    // An index with the size read again each time copes with a receiver that adds components
    // during the call.
    for (std::size_t i = 0; i < comps.size(); ++i) {
        Component* c = comps[i].get();
        if (!c->isActiveAndEnabled()) continue;
        // The call stands left of the ||, so a receiver that already handled the event does not
        // keep later ones from getting it.
        if (auto* r = dynamic_cast<AnimationEventReceiver*>(c)) handled = r->OnAnimationEvent(e) || handled;
    }
    if (!handled) {
        const int h = AnimatorHash(e.functionName);
        if (std::find(warned_.begin(), warned_.end(), h) == warned_.end()) {
            warned_.push_back(h);
            Log::Warning("Animation event \"" + e.functionName + "\" on " + object().name() + " has no receiver");
        }
    }
    return isActiveAndEnabled() && serial == serial_;
}

// The start is left out unless includeFrom is set, so an event on a frame boundary fires once: at
// 0.5 it fires in the step 0.4 to 0.5 and not in 0.5 to 0.6. Entering a state passes the same time
// twice with includeFrom, to catch events exactly there. Returns false as soon as Dispatch does.
bool Animator::FireEvents(const AnimatorState& state, float from, float to, bool includeFrom) {
    if (state.clip < 0) return true;
    const AnimationClip& clip = *controller_->animationClips()[static_cast<std::size_t>(state.clip)];
    const std::vector<AnimationEvent>& events = clip.events();
    if (events.empty()) return true;
    const float lo = std::min(from, to);
    const float hi = std::max(from, to);
    auto inRange = [&](float t) { return (includeFrom ? t >= lo : t > lo) && t <= hi; };
    const float len = clip.length();
    // Events are copied before the call: a receiver may add events to this very clip.
    if (!clip.isLooping() || len <= 0) {
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (!inRange(events[i].time)) continue;
            const AnimationEvent e = events[i];
            if (!Dispatch(e)) return false;
        }
        return true;
    }
    // Layer time runs on across loops, so an event is tested at its time plus whole passes: 0.5 in
    // a 2 second clip falls at 4.5 in pass 2. The search starts one pass early because an event at
    // the clip's very end coincides with the start of the next pass.
    const long long first = std::max(0LL, static_cast<long long>(std::floor(lo / len)) - 1);
    // The cap bounds the work when a huge step meets a very short clip.
    const long long last = std::min(static_cast<long long>(std::floor(hi / len)), first + 10000);
    for (long long k = first; k <= last; ++k) {
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (!inRange(events[i].time + static_cast<float>(k) * len)) continue;
            const AnimationEvent e = events[i];
            if (!Dispatch(e)) return false;
        }
    }
    return true;
}

void Animator::Update(float scaledDelta, float unscaledDelta) {
    if (!controller_ || !isActiveAndEnabled()) return;
    const unsigned long long serial = serial_;
    consumed_.clear();
    const auto& layers = controller_->layers();
    bool alive = true;
    for (std::size_t li = 0; li < layers.size() && alive; ++li) {
        const AnimatorLayer& layer = layers[li];
        // A layer without weight still keeps time and takes transitions, but fires no events and
        // sets no pose. Any weight above zero applies the pose in full; there is no blending.
        const bool weighted = layer.weight > 0;
        LayerRun& run = runs_[li];
        // If a receiver calls Play on this layer, the serial differs and the rest of the step is
        // skipped. The state it chose is posed at its start time and begins to advance on the next
        // update.
        const unsigned long long played = run.serial;
        const AnimatorState* st = &layer.states[static_cast<std::size_t>(run.state)];
        const bool unscaled = updateMode_ == UpdateMode::UnscaledTime || st->unscaledTime;
        const float dt = (unscaled ? unscaledDelta : scaledDelta) * speed_ * st->speed;

        if (run.entered) {
            run.entered = false;
            if (weighted) alive = FireEvents(*st, run.time, run.time, true);
        }
        if (alive && run.serial == played) {
            const float before = run.time;
            run.time += dt;
            if (weighted) alive = FireEvents(*st, before, run.time, false);
            if (alive && run.serial == played) {
                if (const AnimatorTransition* t = ChooseTransition(li, before, run.time)) {
                    for (const AnimatorCondition& c : t->conditions) {
                        if (controller_->parameters()[static_cast<std::size_t>(c.parameter)].type == AnimatorParameterType::Trigger) {
                            // Only noted here and reset after all layers have run, so one trigger
                            // can move several layers in the same update.
                            consumed_.push_back(c.parameter);
                        }
                    }
                    EnterState(li, t->to, t->offset);
                    // Cleared because the entry events fire right below, and before them, so that
                    // a Play from a receiver can set it again for the next update.
                    run.entered = false;
                    st = &layer.states[static_cast<std::size_t>(run.state)];
                    if (weighted) alive = FireEvents(*st, run.time, run.time, true);
                }
            }
        }
        // Must come before run is used again: after a rebind it refers to an element that no
        // longer exists.
        if (!alive || serial != serial_) break;
        st = &layer.states[static_cast<std::size_t>(run.state)];
        if (weighted && st->clip >= 0) {
            const AnimationClip& clip = *controller_->animationClips()[static_cast<std::size_t>(st->clip)];
            const float len = clip.length();
            float t = run.time;
            if (clip.isLooping() && len > 0) {
                // Only the local copy is wrapped; run.time keeps counting passes for exit times
                // and events. fmod keeps the sign, so with negative speed -0.5 in a 2 second clip
                // becomes 1.5.
                t = std::fmod(t, len);
                if (t < 0) t += len;
            } else {
                t = std::clamp(t, 0.0f, len);
            }
            clip.Apply(object(), t);
            // The pose can switch off this object or this component, and the remaining layers are
            // then left alone.
            alive = isActiveAndEnabled();
        }
    }
    // After a rebind the noted indices belong to the old parameters, and values_ already holds
    // fresh defaults.
    if (serial != serial_) return;
    for (int index : consumed_) values_[static_cast<std::size_t>(index)] = 0;
}

void Animator::Load(const nlohmann::json& p) {
    Component::Load(p);
    if (auto it = p.find("controller"); it != p.end() && it->is_string()) {
        controller_ = Resources::Load<AnimatorController>(it->get<std::string>());
    }
    // A missing mode goes back to normal, whereas a missing controller, speed or
    // keepStateOnDisable leaves the current value.
    const std::string mode = p.value("updateMode", std::string("normal"));
    if (mode == "unscaled") {
        updateMode_ = UpdateMode::UnscaledTime;
    } else {
        if (mode != "normal") Log::Warning("Unknown animator update mode \"" + mode + "\" on " + object().name());
        updateMode_ = UpdateMode::Normal;
    }
    speed_ = p.value("speed", speed_);
    keepState_ = p.value("keepStateOnDisable", keepState_);
    // Needed even if only the controller changed, since values_ and runs_ still have the old one's
    // sizes until here.
    Rebind();
}

void Animator::OnEnable() {
    if (!registered_) {
        registered_ = true;
        AnimationSystem::Add(this);
    }
    // Without keepState_, each enabling restarts the default states and parameters. With it, a
    // rebind happens only while there are no layer runs to keep.
    if (!keepState_ || runs_.empty()) Rebind();
}

// May run inside this animator's own Update, from a receiver or a pose; the registry then leaves a
// hole instead of shifting its entries.
void Animator::OnDisable() {
    if (registered_) {
        registered_ = false;
        AnimationSystem::Remove(this);
    }
}

void Animator::Dump(nlohmann::json& out) const {
    if (!controller_) return;
    out["controller"] = controller_->path();
    nlohmann::json states = nlohmann::json::array();
    for (std::size_t l = 0; l < runs_.size(); ++l) {
        const AnimatorLayer& layer = controller_->layers()[l];
        const AnimatorState& st = layer.states[static_cast<std::size_t>(runs_[l].state)];
        // The time is the layer's running time in seconds, not wrapped to the clip.
        states.push_back({{"layer", layer.name}, {"state", st.name}, {"time", runs_[l].time}});
    }
    out["states"] = std::move(states);
}

}  // namespace engine
