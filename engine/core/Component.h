#pragma once
// The component base and its hooks. The engine calls the hooks in the frame order of the
// application; game components override what they need.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string_view>
#include <type_traits>

#include "engine/routine/Routine.h"

namespace engine {

class Component;
class SceneObject;
class Transform;
class Collider2D;
struct Collision2D;

// The per-frame hooks a component kind overrides. The world keeps one list per hook of the live
// components that have it, so a frame costs what is alive, not what the pools hold.
enum HookBits : std::uint8_t {
    kHookUpdate = 1,
    kHookPhysicsStep = 2,
    kHookLateUpdate = 4,
    kHookFocus = 8,
    kAllHooks = kHookUpdate | kHookPhysicsStep | kHookLateUpdate | kHookFocus,
};

// A member pointer still typed as the base's means no class on the way down overrode the hook.
template <class Update, class PhysicsStep, class LateUpdate, class Focus>
constexpr std::uint8_t HooksOverridden() {
    unsigned bits = 0;
    if (!std::is_same_v<Update, void (Component::*)()>) bits |= kHookUpdate;
    if (!std::is_same_v<PhysicsStep, void (Component::*)()>) bits |= kHookPhysicsStep;
    if (!std::is_same_v<LateUpdate, void (Component::*)()>) bits |= kHookLateUpdate;
    if (!std::is_same_v<Focus, void (Component::*)(bool)>) bits |= kHookFocus;
    return static_cast<std::uint8_t>(bits);
}

// Declares the kind name used by scene files and scene dumps, and the hooks the kind overrides.
#define ENGINE_COMPONENT(Kind)                                                                      \
public:                                                                                             \
    static constexpr std::string_view kKindName = #Kind;                                            \
    std::string_view KindName() const override { return kKindName; }                                \
    std::uint8_t Hooks() const override {                                                           \
        return ::engine::HooksOverridden<decltype(&Kind::OnUpdate), decltype(&Kind::OnPhysicsStep),  \
                                         decltype(&Kind::OnLateUpdate), decltype(&Kind::OnFocus)>(); \
    }                                                                                               \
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
    // A kind declared without ENGINE_COMPONENT is called for every hook.
    virtual std::uint8_t Hooks() const { return kAllHooks; }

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
    std::uint8_t hooks_ = kAllHooks;  // what Hooks() said when the component was added
    std::uint8_t listed_ = 0;         // the world's hook lists this component is on
    unsigned long long order_ = 0;    // creation order: hooks run in it
};

}  // namespace engine
