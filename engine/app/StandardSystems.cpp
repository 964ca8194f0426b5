#include "engine/app/StandardSystems.h"

#include "engine/render/MediaModule.h"

namespace engine {

void RegisterEngineComponents() { RegisterMediaKinds(); }

void InstallStandardSystems(Application& app) {
    InstallPhysicsAndAudioSystems(app);
    // Last: it draws what the systems before it submitted.
    InstallRenderSystem(app);
}

std::unique_ptr<FrontEnd> MakeFrontEnd(const AppConfig& config) { return MakeMediaFrontEnd(config); }

}  // namespace engine
