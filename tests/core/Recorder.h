/*
 * Hook overrides append "label.hook" lines to a function-local static vector, which tests clear
 * and then compare with an expected list. The accessor is inline, so the sources including this
 * header share that one vector within a program.
 */
#pragma once
// A component that writes every hook it receives into one shared journal.
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneObject.h"

inline std::vector<std::string>& Journal() {
    static std::vector<std::string> j;
    return j;
}

class Recorder : public engine::Component {
    ENGINE_COMPONENT(Recorder)
public:
    std::string label = "?";
    bool recordUpdates = true;

    void Load(const nlohmann::json& p) override {
        Component::Load(p);
        // Without a "label" key the current label stays, "?" unless it was changed.
        label = p.value("label", label);
    }
    void Note(const char* what) { Journal().push_back(label + "." + what); }
    void OnCreate() override { Note("create"); }
    void OnEnable() override { Note("enable"); }
    void OnDisable() override { Note("disable"); }
    void OnStart() override { Note("start"); }
    void OnUpdate() override {
        // The flag mutes only update and late update; the remaining hooks are journaled
        // regardless.
        if (recordUpdates) Note("update");
    }
    void OnLateUpdate() override {
        if (recordUpdates) Note("late");
    }
    void OnFocus(bool f) override { Note(f ? "focus1" : "focus0"); }
    void OnDestroy() override { Note("destroy"); }
};

inline void RegisterRecorder() { engine::ComponentRegistry::Register<Recorder>(); }
