#pragma once
// Wires the engine's own systems and component kinds into an application.
#include <filesystem>
#include <memory>

#include "engine/app/Application.h"

namespace engine {

// Registers every engine component kind for scene files, and how clips reach the colours, sprites
// and named floats of the engine's drawable kinds (idempotent).
void RegisterEngineComponents();
// RigidBody2D, CircleCollider2D, BoxCollider2D, PolygonCollider2D, SpriteRenderer, Camera,
// AudioSource (idempotent).
void RegisterMediaKinds();
// Adds physics, animation, interface, audio and rendering systems to the application.
void InstallStandardSystems(Application& app);
// The physics system and the audio system (a device only with a window).
void InstallPhysicsAndAudioSystems(Application& app);
// The render system; added after every system that submits draws during its own render step.
void InstallRenderSystem(Application& app);
// The front end for a launch: a window unless headless; nullptr (with an error line) when the
// window cannot be opened. The images of the first scene start decoding on workers first
// (BeginFirstSceneImages), while the window opens.
std::unique_ptr<FrontEnd> MakeFrontEnd(const AppConfig& config);
// Starts decoding, on workers, the images of the first scene of the content folder's build list:
// loading that scene then only picks them up.
void BeginFirstSceneImages(const std::filesystem::path& assets);

}  // namespace engine
