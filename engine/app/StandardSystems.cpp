/*
 * Fills the component registry, tells the animation code how to change colours, sprites and floats
 * on drawable components, adds the engine's systems to an application and makes its front end.
 * InstallStandardSystems does the registering first and then adds physics, audio, interface,
 * animation and rendering, in that order. A system the application already has is left as it is,
 * so the install functions can be called again or after a custom setup. MakeFrontEnd stands apart
 * from this and needs just the launch configuration.
 */
#include "engine/app/StandardSystems.h"

#include "engine/anim/AnimatedProperties.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/app/SceneManager.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/base/Log.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody2D.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TexturePrefetch.h"
#include "engine/render/Window.h"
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
namespace {

// A new interface or animation kind has to be added here to be covered by
// RegisterEngineComponents. RegisterMediaKinds does not include these.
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
}

// The casts below are unchecked: each function relies on being handed a component of the kind it
// is registered under. Colours come with a getter as well as a setter, sprites and floats with a
// setter alone.
void RegisterAnimatedProperties() {
    AnimatedProperties::RegisterColor(
        Image::kKindName, [](const Component& c) { return static_cast<const Image&>(c).color(); },
        [](Component& c, const Vec4& v) { static_cast<Image&>(c).SetColor(v); });
    AnimatedProperties::RegisterSprite(Image::kKindName,
                                       [](Component& c, const Sprite* s) { static_cast<Image&>(c).SetSprite(s); });
    // The property is found by this text, so renaming it would cut off clips that use the old
    // name.
    AnimatedProperties::RegisterFloat(Image::kKindName, "fillAmount",
                                      [](Component& c, float v) { static_cast<Image&>(c).SetFillAmount(v); });
    AnimatedProperties::RegisterColor(
        TextField::kKindName, [](const Component& c) { return static_cast<const TextField&>(c).color(); },
        [](Component& c, const Vec4& v) { static_cast<TextField&>(c).SetColor(v); });
    AnimatedProperties::RegisterFloat(TextField::kKindName, "fontSize",
                                      [](Component& c, float v) { static_cast<TextField&>(c).SetFontSize(v); });
    // The world's sprites animate too (the bird's frames, fading clouds).
    AnimatedProperties::RegisterColor(
        SpriteRenderer::kKindName, [](const Component& c) { return static_cast<const SpriteRenderer&>(c).color(); },
        [](Component& c, const Vec4& v) { static_cast<SpriteRenderer&>(c).SetColor(v); });
    AnimatedProperties::RegisterSprite(SpriteRenderer::kKindName,
                                       [](Component& c, const Sprite* s) { static_cast<SpriteRenderer&>(c).SetSprite(s); });
}

void InstallInterfaceAndAnimationSystems(Application& app) {
    if (!app.GetSystem<EventSystem>()) {
        EventSystem* events = app.AddSystem(std::make_unique<EventSystem>());
        // Canvases follow the main camera.
        events->SetViewSource([&context = app.context()](ScreenView& view) {
            // The camera is looked up on each call rather than once, so a camera that arrives with
            // a new scene is picked up. With no main camera the view keeps the values it came
            // with. The context is held by reference and must outlive this callback.
            if (const Camera* camera = Camera::MainOf(context)) {
                view.cameraPosition = camera->transform().position();
                view.halfHeight = camera->orthographicSize();
            }
        });
    }
    if (!app.GetSystem<AnimationSystem>()) app.AddSystem(std::make_unique<AnimationSystem>());
}

}  // namespace

// Called alone, this leaves out the interface kinds and the animated properties, so clips get no
// access to a SpriteRenderer's colour or sprite from here.
void RegisterMediaKinds() {
    ComponentRegistry::Register<RigidBody2D>();
    ComponentRegistry::Register<CircleCollider2D>();
    ComponentRegistry::Register<BoxCollider2D>();
    ComponentRegistry::Register<PolygonCollider2D>();
    ComponentRegistry::Register<SpriteRenderer>();
    ComponentRegistry::Register<Camera>();
    ComponentRegistry::Register<AudioSource>();
}

void RegisterEngineComponents() {
    RegisterMediaKinds();
    RegisterInterfaceAndAnimationKinds();
    RegisterAnimatedProperties();
}

void InstallPhysicsAndAudioSystems(Application& app) {
    if (!app.GetSystem<PhysicsSystem>()) app.AddSystem(std::make_unique<PhysicsSystem>());
    // Whether the application is headless is read once, when the audio system is made; a later
    // call finds the system present and changes nothing.
    if (!app.GetSystem<AudioSystem>()) app.AddSystem(std::make_unique<AudioSystem>(!app.headless()));
}

void InstallRenderSystem(Application& app) {
    // A render system that is already there keeps its place, so calling this too early cannot be
    // put right by calling it again after the other systems.
    if (!app.GetSystem<RenderSystem>()) app.AddSystem(std::make_unique<RenderSystem>());
}

void InstallStandardSystems(Application& app) {
    RegisterEngineComponents();
    InstallPhysicsAndAudioSystems(app);
    InstallInterfaceAndAnimationSystems(app);
    // Last: it draws what the systems before it submitted.
    InstallRenderSystem(app);
}

// This is a head start and nothing depends on its result: with a missing, unusable or empty list
// it returns quietly. It takes the scene at build index 0, so a launch into another scene gains
// nothing from it unless the two share images.
void BeginFirstSceneImages(const std::filesystem::path& assets) {
    std::string error;  // the scene manager reports a list that cannot be used
    const std::optional<std::vector<std::string>> scenes = SceneManager::BuildListIn(assets, error);
    if (!scenes || scenes->empty()) return;
    TexturePrefetch::Begin(TexturePrefetch::ImagesNamedByScene(assets / "Scenes" / (scenes->front() + ".json"), assets),
                           /*urgent=*/true);
}

std::unique_ptr<FrontEnd> MakeFrontEnd(const AppConfig& config) {
    // Comes before the window is opened so that decoding overlaps with that wait. It applies to
    // headless launches too, and is skipped when no content folder is configured.
    if (!config.assets.empty()) BeginFirstSceneImages(config.assets);
    if (!config.headless) {
        std::string error;
        if (auto window = WindowFrontEnd::Open(config.width, config.height, error)) return window;
        Log::Error("No window could be opened: " + error);
        // There is no fallback to the headless front end, so the caller has to check for null
        // before using the result.
        return nullptr;
    }
    return std::make_unique<HeadlessFrontEnd>(config.width, config.height);
}

}  // namespace engine
