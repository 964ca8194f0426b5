#pragma once
// The component base and its hooks. The engine calls the hooks in the frame order of the
// application; game components override what they need.
#include <nlohmann/json_fwd.hpp>

#include <string_view>

#include "engine/routine/Routine.h"

namespace engine {

class SceneObject;
class Transform;
class Collider2D;
struct Collision2D;

// Declares the kind name used by scene files and scene dumps.
#define ENGINE_COMPONENT(Kind)                                   \
public:                                                          \
    static constexpr std::string_view kKindName = #Kind;         \
    std::string_view KindName() const override { return kKindName; } \
                                                                 \
private:

class Component : public RoutineOwner {
public:
    Component() = default;
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    SceneObject& object() const { return *object_; }
    Transform& transform() const;
    virtual std::string_view KindName() const = 0;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;
    bool isDestroyRequested() const { return destroyRequested_; }

    // Timed routines owned by this component. Starting runs the routine up to its first wait.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    // Stops the routines started on this component only.
    void StopAllRoutines();

    // Properties from a scene or template file; called before the component is created.
    virtual void Load(const nlohmann::json& properties);
    // Extra fields for the scene dump (text of a text field, ...).
    virtual void Dump(nlohmann::json& out) const;

    // Hooks. Contact hooks are fed by physics.
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnStart() {}
    virtual void OnUpdate() {}
    virtual void OnPhysicsStep() {}
    virtual void OnLateUpdate() {}
    virtual void OnFocus(bool /*hasFocus*/) {}
    virtual void OnDestroy() {}
    virtual void OnTriggerBegin(Collider2D& /*other*/) {}
    virtual void OnCollisionBegin(const Collision2D& /*collision*/) {}

private:
    friend class SceneObject;
    friend class World;

    SceneObject* object_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool enableNotified_ = false;  // OnEnable ran without a matching OnDisable
    bool destroyRequested_ = false;
    bool removed_ = false;
};

}  // namespace engine
