#include "game/GameComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "game/data/RemoteSettingsManager.h"

namespace game {

void RegisterGameComponents() {
    engine::ComponentRegistry::Register<RemoteSettingsManager>();
}

}  // namespace game
