#include "game/GameComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "game/data/RemoteSettingsManager.h"
#include "game/player/Barriers_.h"
#include "game/player/MoveCameraScript_.h"
#include "game/player/PlayerColliderScriptLeft.h"
#include "game/player/PlayerColliderScriptRight.h"

namespace game {

void RegisterGameComponents() {
    engine::ComponentRegistry::Register<RemoteSettingsManager>();
    engine::ComponentRegistry::Register<Barriers_>();
    engine::ComponentRegistry::Register<MoveCameraScript_>();
    engine::ComponentRegistry::Register<PlayerColliderScriptLeft>();
    engine::ComponentRegistry::Register<PlayerColliderScriptRight>();
}

}  // namespace game
