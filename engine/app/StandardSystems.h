#pragma once
// Wires the engine's own systems and component kinds into an application.
#include <memory>

#include "engine/app/Application.h"

namespace engine {

// Registers every engine component kind for scene files (idempotent).
void RegisterEngineComponents();
// Adds physics, animation, interface, audio and rendering systems to the application.
void InstallStandardSystems(Application& app);
// The front end for a launch: a window unless headless; nullptr (with an error line) when the
// window cannot be opened.
std::unique_ptr<FrontEnd> MakeFrontEnd(const AppConfig& config);

}  // namespace engine
