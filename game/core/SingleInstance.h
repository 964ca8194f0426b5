#pragma once
// Components that live once per run: the first of its kind survives scene loads, and the copy a
// reloaded scene brings removes its whole object.
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace single_instance {

// Makes `self` the instance unless another one holds the place. True when `self` is the one
// that stays.
template <class T>
bool Claim(T*& instance, T& self) {
    if (instance && instance != &self) {
        self.object().world().Destroy(&self.object());
        return false;
    }
    instance = &self;
    self.object().MarkSurvivor();
    return true;
}

}  // namespace single_instance
