/*
 * Turns a JSON document into an animator controller, replacing the names used in the file with
 * hashes and vector indices so that playback need not compare strings. Loading runs in one order:
 * parameters, then clips, then the layers, whose states refer to clips by index and whose
 * transitions refer to parameters and states by index. Within a layer the states are all collected
 * before any transition is read. The first problem stops the build: a message goes into the
 * caller's error string, and the half-built controller is discarded with its unique_ptr.
 */
#include "engine/anim/AnimatorController.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/JsonFile.h"
#include "engine/core/Runtime.h"
#include "engine/base/Log.h"

namespace engine {

using nlohmann::json;

// Folds the name in byte by byte, with unsigned arithmetic that wraps at 32 bits. The result is
// reinterpreted as a signed int, so ids are often negative: "a" hashes to 0xE40C292C, which is
// -468965076. A negative id is therefore a valid one, unlike the negative indices the Find methods
// return.
int AnimatorHash(std::string_view name) {
    // 32-bit FNV-1a.
    std::uint32_t h = 2166136261u;
    // Reading as unsigned char keeps bytes of 0x80 and above from being sign-extended, which would
    // change the hash of non-ASCII names between platforms.
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

// Linear search giving the state's index within this layer, or -1. FromJson refuses two states
// with one hash in a layer, so at most one can match in a controller it built.
int AnimatorLayer::FindState(int nameHash) const {
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (states[i].nameHash == nameHash) return static_cast<int>(i);
    }
    return -1;
}

// Gives the position in parameters_, the same index that parsed conditions store, or -1 when no
// parameter has this id.
int AnimatorController::FindParameter(int id) const {
    for (std::size_t i = 0; i < parameters_.size(); ++i) {
        if (parameters_[i].id == id) return static_cast<int>(i);
    }
    return -1;
}

// Compares the names themselves, not hashes, and returns the first match or nullptr. The
// controller keeps ownership, so the pointer must not outlive it.
AnimationClip* AnimatorController::FindClip(std::string_view name) const {
    for (const auto& c : clips_) {
        if (c->name() == name) return c.get();
    }
    return nullptr;
}

namespace {

// Reads transitions and their conditions for FromJson. It holds references to the parameter list
// and the error string, so it must not outlive them, and the parameters have to be complete before
// it is used. A false return means the reason is in the error string.
struct Parser {
    AnimatorController& controller;
    const std::vector<AnimatorParameter>& params;
    std::string& error;

    int ParamIndex(const std::string& name) const {
        for (std::size_t i = 0; i < params.size(); ++i) {
            if (params[i].name == name) return static_cast<int>(i);
        }
        return -1;
    }

    // Fills in one condition, where the parameter's type decides which keys are accepted. The
    // `where` text only prefixes error messages.
    bool Condition(const json& c, AnimatorCondition& out, const std::string& where) {
        if (!c.is_object() || !c.contains("parameter") || !c["parameter"].is_string()) {
            error = where + ": a condition names its parameter";
            return false;
        }
        const std::string name = c["parameter"].get<std::string>();
        const int index = ParamIndex(name);
        if (index < 0) {
            error = where + ": no parameter \"" + name + "\"";
            return false;
        }
        out.parameter = index;
        const AnimatorParameterType type = params[static_cast<std::size_t>(index)].type;
        // Tries one comparison key: 0 when it is absent, -1 when its value is not a number, 1 when
        // mode and threshold were taken from it. The 1s are added up below to count the
        // comparisons given.
        auto number = [&](const char* key, AnimatorCondition::Mode mode) -> int {
            auto it = c.find(key);
            if (it == c.end()) return 0;
            if (!it->is_number()) return -1;
            out.mode = mode;
            out.threshold = it->get<float>();
            return 1;
        };
        switch (type) {
            case AnimatorParameterType::Trigger:
                // The single key allowed is "parameter" itself; any further key is refused,
                // because a trigger is simply set or not.
                if (c.size() != 1) {
                    error = where + ": trigger \"" + name + "\" takes no comparison";
                    return false;
                }
                out.mode = AnimatorCondition::Mode::If;
                return true;
            case AnimatorParameterType::Bool: {
                auto it = c.find("is");
                if (it != c.end() && !it->is_boolean()) {
                    error = where + ": bool \"" + name + "\" compares with \"is\": true or false";
                    return false;
                }
                // Leaving out "is" means the same as "is": true.
                out.mode = (it == c.end() || it->get<bool>()) ? AnimatorCondition::Mode::If : AnimatorCondition::Mode::IfNot;
                return true;
            }
            case AnimatorParameterType::Int:
            case AnimatorParameterType::Float: {
                // All four keys are tried, so a condition with several comparisons is noticed.
                // {"greater": 1, "less": 5} gives found = 2 and is refused; a range has to be
                // written as two conditions. No comparison at all gives 0 and is refused too.
                int found = 0;
                for (auto [key, mode] : {std::pair{"greater", AnimatorCondition::Mode::Greater},
                                         std::pair{"less", AnimatorCondition::Mode::Less},
                                         std::pair{"equals", AnimatorCondition::Mode::Equals},
                                         std::pair{"notEqual", AnimatorCondition::Mode::NotEqual}}) {
                    const int r = number(key, mode);
                    if (r < 0) {
                        error = where + ": \"" + key + "\" takes a number";
                        return false;
                    }
                    found += r;
                }
                // Exact comparison is kept for ints, since a computed float rarely hits a value
                // exactly. The mode tested here is the one the lambda stored last.
                const bool exactOnFloat = type == AnimatorParameterType::Float &&
                                          (out.mode == AnimatorCondition::Mode::Equals || out.mode == AnimatorCondition::Mode::NotEqual);
                if (found != 1 || exactOnFloat) {
                    error = where + ": \"" + name + "\" needs one comparison (" +
                            (type == AnimatorParameterType::Float ? "greater or less" : "greater, less, equals or notEqual") + ")";
                    return false;
                }
                return true;
            }
        }
        return false;
    }

    // Resolves the target among the states of the given layer, so that layer's states must already
    // be complete and a transition cannot lead into another layer.
    bool Transition(const json& t, const AnimatorLayer& layer, AnimatorTransition& out, const std::string& where) {
        if (!t.is_object() || !t.contains("to") || !t["to"].is_string()) {
            error = where + ": a transition names its target state (\"to\")";
            return false;
        }
        const std::string to = t["to"].get<std::string>();
        out.to = layer.FindState(AnimatorHash(to));
        if (out.to < 0) {
            error = where + ": no state \"" + to + "\"";
            return false;
        }
        if (auto it = t.find("exitTime"); it != t.end()) {
            // Written as a negated >= so that NaN is refused along with negative values. There is
            // no upper limit: 1.5, which lies beyond one whole pass, is accepted.
            if (!it->is_number() || !(it->get<float>() >= 0)) {
                error = where + ": exitTime is a normalized time, not negative";
                return false;
            }
            out.hasExitTime = true;
            out.exitTime = it->get<float>();
        }
        out.offset = t.value("offset", 0.0f);
        out.canTransitionToSelf = t.value("canTransitionToSelf", true);
        if (auto it = t.find("conditions"); it != t.end()) {
            if (!it->is_array()) {
                error = where + ": \"conditions\" is a list";
                return false;
            }
            for (const json& c : *it) {
                AnimatorCondition cond;
                // Extends the location for messages, so a bad condition is reported as, for
                // example, "Idle -> Run: no parameter ...".
                if (!Condition(c, cond, where + " -> " + to)) return false;
                out.conditions.push_back(cond);
            }
        }
        // With neither of the two, nothing would say when to leave the state. An empty
        // "conditions" list counts as having none.
        if (out.conditions.empty() && !out.hasExitTime) {
            error = where + " -> " + to + ": a transition needs conditions or an exit time";
            return false;
        }
        return true;
    }
};

}  // namespace

std::unique_ptr<AnimatorController> AnimatorController::FromJson(const json& doc, std::string& error) {
    if (!doc.is_object()) {
        error = "an animator controller is an object";
        return nullptr;
    }
    auto ctl = std::make_unique<AnimatorController>();

    if (auto it = doc.find("parameters"); it != doc.end()) {
        if (!it->is_array()) {
            error = "\"parameters\" is a list";
            return nullptr;
        }
        for (const json& p : *it) {
            if (!p.is_object() || !p.contains("name") || !p["name"].is_string()) {
                error = "a parameter needs a name";
                return nullptr;
            }
            AnimatorParameter param;
            param.name = p["name"].get<std::string>();
            param.id = AnimatorHash(param.name);
            const std::string type = p.value("type", std::string());
            if (type == "bool") {
                param.type = AnimatorParameterType::Bool;
                // Every parameter type is held as a float; bools use 1 and 0, the same encoding
                // Animator::SetBool writes.
                param.defaultValue = p.value("default", false) ? 1.0f : 0.0f;
            } else if (type == "trigger") {
                // No default is read for a trigger, so a "default" key here has no effect.
                param.type = AnimatorParameterType::Trigger;
            } else if (type == "int") {
                param.type = AnimatorParameterType::Int;
                // Ints pass through a float as well, which is exact up to 16777216; beyond that,
                // neighbouring values can merge.
                param.defaultValue = static_cast<float>(p.value("default", 0));
            } else if (type == "float") {
                param.type = AnimatorParameterType::Float;
                param.defaultValue = p.value("default", 0.0f);
            } else {
                error = "parameter " + param.name + ": type is bool, trigger, int or float";
                return nullptr;
            }
            // The check is by hash, so two different names that happen to collide are refused as
            // well; lookups by id could not tell them apart.
            if (ctl->FindParameter(param.id) >= 0) {
                error = "parameter " + param.name + " is defined twice";
                return nullptr;
            }
            ctl->parameters_.push_back(std::move(param));
        }
    }

    if (auto it = doc.find("clips"); it != doc.end()) {
        if (!it->is_array()) {
            error = "\"clips\" is a list";
            return nullptr;
        }
        for (const json& c : *it) {
            std::unique_ptr<AnimationClip> clip = AnimationClip::FromJson(c, error);
            if (!clip) return nullptr;
            ctl->clips_.push_back(std::move(clip));
        }
    }

    auto layers = doc.find("layers");
    if (layers == doc.end() || !layers->is_array() || layers->empty()) {
        error = "a controller needs at least one layer";
        return nullptr;
    }
    // Created only now because conditions are resolved against the finished parameter list.
    Parser parser{*ctl, ctl->parameters_, error};
    for (const json& l : *layers) {
        AnimatorLayer layer;
        layer.name = l.is_object() ? l.value("name", std::string()) : std::string();
        // The number is the count of layers already added, named ones included: an unnamed first
        // layer is "Base Layer", an unnamed second one "Layer 1". The name matters beyond
        // messages, as it goes into each state's full path hash.
        if (layer.name.empty()) layer.name = ctl->layers_.empty() ? "Base Layer" : "Layer " + std::to_string(ctl->layers_.size());
        layer.weight = l.value("weight", 1.0f);
        auto states = l.find("states");
        if (states == l.end() || !states->is_array() || states->empty()) {
            error = "layer " + layer.name + " needs at least one state";
            return nullptr;
        }
        // States first, so transitions can name any of them.
        for (const json& s : *states) {
            if (!s.is_object() || !s.contains("name") || !s["name"].is_string()) {
                error = "layer " + layer.name + ": a state needs a name";
                return nullptr;
            }
            AnimatorState st;
            st.name = s["name"].get<std::string>();
            st.nameHash = AnimatorHash(st.name);
            // Names need to be unique within one layer only; another layer may reuse them, and the
            // full path hash tells them apart.
            if (layer.FindState(st.nameHash) >= 0) {
                error = "layer " + layer.name + ": state " + st.name + " is defined twice";
                return nullptr;
            }
            // For a state Idle in the base layer this hashes "Base Layer.Idle".
            // AnimatorStateInfo::IsName accepts either this form or the short name.
            st.fullPathHash = AnimatorHash(layer.name + "." + st.name);
            st.tag = s.value("tag", std::string());
            st.tagHash = AnimatorHash(st.tag);
            st.speed = s.value("speed", 1.0f);
            st.unscaledTime = s.value("unscaledTime", false);
            // Refuses infinity and NaN; zero and negative speeds pass.
            if (!std::isfinite(st.speed)) {
                error = "state " + st.name + ": the speed is a number";
                return nullptr;
            }
            // A clip is optional. When one is named, the first clip with that name is taken, as in
            // FindClip, and an index still negative after the search means there was none.
            if (auto clip = s.find("clip"); clip != s.end()) {
                if (!clip->is_string()) {
                    error = "state " + st.name + ": \"clip\" names a clip";
                    return nullptr;
                }
                const std::string name = clip->get<std::string>();
                for (std::size_t i = 0; i < ctl->clips_.size(); ++i) {
                    if (ctl->clips_[i]->name() == name) {
                        st.clip = static_cast<int>(i);
                        break;
                    }
                }
                if (st.clip < 0) {
                    error = "state " + st.name + ": no clip \"" + name + "\"";
                    return nullptr;
                }
            }
            layer.states.push_back(std::move(st));
        }
        // Second pass over the same list. The first pass added exactly one state per entry or gave
        // up, so index i means the same state in the JSON and in layer.states.
        for (std::size_t i = 0; i < states->size(); ++i) {
            const json& s = (*states)[i];
            if (auto tr = s.find("transitions"); tr != s.end()) {
                if (!tr->is_array()) {
                    error = "state " + layer.states[i].name + ": \"transitions\" is a list";
                    return nullptr;
                }
                for (const json& t : *tr) {
                    AnimatorTransition transition;
                    if (!parser.Transition(t, layer, transition, layer.states[i].name)) return nullptr;
                    layer.states[i].transitions.push_back(std::move(transition));
                }
            }
        }
        if (auto any = l.find("anyState"); any != l.end()) {
            if (!any->is_array()) {
                error = "layer " + layer.name + ": \"anyState\" is a list";
                return nullptr;
            }
            for (const json& t : *any) {
                AnimatorTransition transition;
                if (!parser.Transition(t, layer, transition, "any state")) return nullptr;
                layer.anyState.push_back(std::move(transition));
            }
        }
        if (auto def = l.find("default"); def != l.end()) {
            // A value that is not a string is treated like an unknown name, so both give the same
            // message. Without a "default" key the layer keeps its initial defaultState.
            const int index = def->is_string() ? layer.FindState(AnimatorHash(def->get<std::string>())) : -1;
            if (index < 0) {
                error = "layer " + layer.name + ": the default state is not one of its states";
                return nullptr;
            }
            layer.defaultState = index;
        }
        ctl->layers_.push_back(std::move(layer));
    }
    return ctl;
}

// Returns nullptr in three cases that differ in how they are reported: a missing file is silent, a
// file that cannot be read as JSON goes to Runtime::FailCurrent, and JSON that does not describe a
// valid controller is logged as an error.
std::unique_ptr<AnimatorController> AnimatorController::LoadResource(const std::filesystem::path& root, std::string_view path) {
    // The extension is appended, not substituted, so a resource path with a dot in it survives:
    // "ui/panel.big" becomes "ui/panel.big.json".
    const std::filesystem::path file = root / (std::string(path) + ".json");
    json doc;
    std::string why;
    const JsonFileStatus read = ReadJsonFile(file, doc, why);
    if (read == JsonFileStatus::Missing) return nullptr;
    if (read != JsonFileStatus::Ok) {
        Runtime::FailCurrent("Animator controller cannot be used: " + why);
        return nullptr;
    }
    std::string error;
    std::unique_ptr<AnimatorController> ctl = FromJson(doc, error);
    if (!ctl) Log::Error("Animator controller " + file.string() + ": " + error);
    return ctl;
}

}  // namespace engine
