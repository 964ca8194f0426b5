/*
 * Hands every system its OnRemoved before any of them is destroyed.
 */
#include "engine/core/Runtime.h"

namespace engine {

Runtime::Runtime() = default;
Runtime::~Runtime() = default;

void Runtime::ClearSystems() {
    for (const auto& s : systems_) s->OnRemoved(*this);
    systems_.clear();
}

}  // namespace engine
