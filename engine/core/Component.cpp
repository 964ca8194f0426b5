/*
 * Switches a component on and off, keeping the world's hook lists and the OnEnable and OnDisable
 * calls in step, and starts its routines on the world's scheduler with itself as owner. Load only
 * sets the flag, as it runs before creation, when no hook is due. Without an object, starting,
 * stopping and switching reach neither world nor scheduler.
 */
#include "engine/core/Component.h"

#include <nlohmann/json.hpp>

#include "engine/base/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/routine/Scheduler.h"

namespace engine {

Component::~Component() = default;

Transform& Component::transform() const { return object_->transform(); }

bool Component::isActiveAndEnabled() const {
    return enabled_ && object_ && object_->activeInHierarchy() && created_ && !destroyRequested_;
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (object_ && created_) object_->world().Relist(*this);
    if (!object_ || !object_->activeInHierarchy() || !created_ || destroyRequested_) return;
    // The flag changes before the hook runs, so an OnEnable that disables its own component still
    // gets the matching OnDisable.
    if (enabled && !enableNotified_) {
        enableNotified_ = true;
        OnEnable();
    } else if (!enabled && enableNotified_) {
        enableNotified_ = false;
        OnDisable();
    }
}

RoutineHandle Component::StartRoutine(Routine routine) {
    if (!object_ || !object_->activeInHierarchy()) {
        Log::Warning("A routine was not started because its object is inactive: " +
                     (object_ ? object_->name() : std::string("(detached component)")));
        return {};
    }
    return object_->world().scheduler().Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) {
    if (object_) object_->world().scheduler().Stop(handle);
}

void Component::StopAllRoutines() {
    if (object_) object_->world().scheduler().StopAllOf(this);
}

void Component::Load(const nlohmann::json& properties) {
    if (properties.contains("enabled") && properties["enabled"].is_boolean()) enabled_ = properties["enabled"].get<bool>();
}

void Component::Dump(nlohmann::json&) const {}

}  // namespace engine
