#include "engine/app/StandardSystems.h"

namespace engine {

void RegisterEngineComponents() {}

void InstallStandardSystems(Application&) {}

std::unique_ptr<FrontEnd> MakeFrontEnd(const AppConfig& config) {
    return std::make_unique<HeadlessFrontEnd>(config.width, config.height);
}

}  // namespace engine
