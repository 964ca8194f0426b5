/*
 * Connects the interface and animation layers to an application. Component kinds and their
 * animated properties are registered first, then the event and animation systems are added if the
 * application lacks them. A newly added event system also receives a callback through which it
 * obtains the main camera's position and half height.
 */
#include "engine/ui/InterfaceModule.h"

#include <memory>

#include "engine/anim/AnimatedProperties.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/app/Application.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/FocusRingStyle.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextField.h"
#include "engine/ui/Toggle.h"

namespace engine {

// Registers both the component kinds and the setters through which animation changes their
// properties. A new interface component needs a line here before it can be found by kind.
void RegisterInterfaceAndAnimationKinds() {
    ComponentRegistry::Register<Canvas>();
    ComponentRegistry::Register<RectTransform>();
    ComponentRegistry::Register<Image>();
    ComponentRegistry::Register<TextField>();
    ComponentRegistry::Register<Button>();
    ComponentRegistry::Register<Toggle>();
    ComponentRegistry::Register<Slider>();
    ComponentRegistry::Register<ScrollView>();
    ComponentRegistry::Register<FocusRingStyle>();
    ComponentRegistry::Register<Animator>();
    ComponentRegistry::Register<ParticleSystem>();
    Image::RegisterAnimatedProperties();
    TextField::RegisterAnimatedProperties();
    // The world's sprites animate too (the bird's frames, fading clouds).
    AnimatedProperties::RegisterColor(
        SpriteRenderer::kKindName, [](const Component& c) { return static_cast<const SpriteRenderer&>(c).color(); },
        [](Component& c, const glm::vec4& v) { static_cast<SpriteRenderer&>(c).SetColor(v); });
    AnimatedProperties::RegisterSprite(SpriteRenderer::kKindName,
                                       [](Component& c, const Sprite* s) { static_cast<SpriteRenderer&>(c).SetSprite(s); });
}

void InstallInterfaceAndAnimationSystems(Application& app) {
    RegisterInterfaceAndAnimationKinds();
    // An event system that is already present is kept together with its view source, so an
    // application can install its own beforehand.
    if (!app.GetSystem<EventSystem>()) {
        EventSystem* events = app.AddSystem(std::make_unique<EventSystem>());
        // Canvases follow the main camera.
        events->SetViewSource([](ScreenView& view) {
            // The camera is looked up on each call, so a change of main camera is picked up. With
            // no main camera, the view keeps the values it came in with.
            if (const Camera* camera = Camera::main()) {
                view.cameraPosition = camera->transform().position();
                view.halfHeight = camera->orthographicSize();
            }
        });
    }
    // Checked separately from the event system, so an application that has one of them still gets
    // the other.
    if (!app.GetSystem<AnimationSystem>()) app.AddSystem(std::make_unique<AnimationSystem>());
}

}  // namespace engine
