#pragma once
// Wiring of the interface and animation layers into an application: their component kinds for
// scene files and their engine systems.
namespace engine {

class Application;

// Canvas, RectTransform, Image, TextField, Button, Toggle, Slider, ScrollView, Animator,
// ParticleSystem (idempotent).
void RegisterInterfaceAndAnimationKinds();
// The event system (interface input and drawing) and the animation system.
void InstallInterfaceAndAnimationSystems(Application& app);

}  // namespace engine
