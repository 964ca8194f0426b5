#pragma once
// The title scene: a short intro of sliding and growing images with whooshes and an arrow hit, then
// a loading bar while the game scene loads in the background.
#include "engine/core/Component.h"

namespace engine {
class AudioClip;
class AudioSource;
class SceneObject;
}  // namespace engine

class LoadingScript : public engine::Component {
    ENGINE_COMPONENT(LoadingScript)
public:
    engine::SceneObject* BirdImage = nullptr;
    engine::SceneObject* BowsImage = nullptr;
    engine::SceneObject* VsImage = nullptr;
    engine::SceneObject* ArrowImage = nullptr;
    engine::SceneObject* _loadingBar = nullptr;
    const engine::AudioClip* Whoosh1 = nullptr;
    const engine::AudioClip* Whoosh2 = nullptr;
    const engine::AudioClip* Whoosh3 = nullptr;
    const engine::AudioClip* ArrowHit = nullptr;
    engine::AudioSource* _audioSource = nullptr;

    void OnCreate() override;
    void OnStart() override;

private:
    engine::Routine LoadGameSceneAsync();
};
