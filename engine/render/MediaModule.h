#pragma once
// Physics, rendering, audio and the window: the component kinds and systems of this part of the
// engine, for StandardSystems to wire in.
#include <memory>

#include "engine/app/Application.h"

namespace engine {

// RigidBody2D, CircleCollider2D, BoxCollider2D, PolygonCollider2D, SpriteRenderer, Camera,
// AudioSource.
void RegisterMediaKinds();
// The physics system and the audio system (a device only with a window).
void InstallPhysicsAndAudioSystems(Application& app);
// The render system; added after every system that submits draws during its own render step.
void InstallRenderSystem(Application& app);
// A window unless headless; nullptr (with an error line) when the window cannot be opened.
std::unique_ptr<FrontEnd> MakeMediaFrontEnd(const AppConfig& config);

}  // namespace engine
