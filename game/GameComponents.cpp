#include "game/GameComponents.h"

#include "engine/core/ComponentRegistry.h"

namespace game {

void RegisterGameComponents() {}

}  // namespace game
