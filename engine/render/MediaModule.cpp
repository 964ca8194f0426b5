/*
 * Registers the physics, rendering and audio component kinds, adds their systems to the
 * application, and picks the front end. Each system is added only if the application has none of
 * its type yet, so an earlier one stays in place and repeated calls are harmless.
 */
#include "engine/render/MediaModule.h"

#include "engine/app/Log.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody2D.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Window.h"

namespace engine {

void RegisterMediaKinds() {
    ComponentRegistry::Register<RigidBody2D>();
    ComponentRegistry::Register<CircleCollider2D>();
    ComponentRegistry::Register<BoxCollider2D>();
    ComponentRegistry::Register<PolygonCollider2D>();
    ComponentRegistry::Register<SpriteRenderer>();
    ComponentRegistry::Register<Camera>();
    ComponentRegistry::Register<AudioSource>();
}

void InstallPhysicsAndAudioSystems(Application& app) {
    if (!app.GetSystem<PhysicsSystem>()) app.AddSystem(std::make_unique<PhysicsSystem>());
    // The flag is the reverse of headless, so a headless run asks for no audio device.
    if (!app.GetSystem<AudioSystem>()) app.AddSystem(std::make_unique<AudioSystem>(!app.headless()));
}

void InstallRenderSystem(Application& app) {
    if (!app.GetSystem<RenderSystem>()) app.AddSystem(std::make_unique<RenderSystem>());
}

std::unique_ptr<FrontEnd> MakeMediaFrontEnd(const AppConfig& config) {
    if (!config.headless) {
        std::string error;
        // A failed open yields null and falls through to the log line; there is no fallback to the
        // headless front end.
        if (auto window = WindowFrontEnd::Open(config.width, config.height, error)) return window;
        Log::Error("No window could be opened: " + error);
        return nullptr;
    }
    return std::make_unique<HeadlessFrontEnd>(config.width, config.height);
}

}  // namespace engine
