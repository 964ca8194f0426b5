#include "engine/app/StandardSystems.h"

#include "engine/render/MediaModule.h"
#include "engine/ui/InterfaceModule.h"

namespace engine {

void RegisterEngineComponents() {
    RegisterMediaKinds();
    RegisterInterfaceAndAnimationKinds();
}

void InstallStandardSystems(Application& app) {
    InstallPhysicsAndAudioSystems(app);
    InstallInterfaceAndAnimationSystems(app);
    // Last: it draws what the systems before it submitted.
    InstallRenderSystem(app);
}

std::unique_ptr<FrontEnd> MakeFrontEnd(const AppConfig& config) { return MakeMediaFrontEnd(config); }

}  // namespace engine
