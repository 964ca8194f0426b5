/*
 * Looks up the title scene's images, sounds and audio source on creation, then runs the rest as
 * one routine from OnStart. The routine plays the intro step by step, with each co_await holding
 * back the next step, and only then starts to load scene 1 while it feeds the progress to a
 * slider. The new scene may not activate until the bar has been shown full.
 */
#include "game/ui/LoadingScript.h"

#include "engine/app/Application.h"
#include "engine/assets/Resources.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/app/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Slider.h"
#include "game/ui/UIController_.h"

void LoadingScript::OnCreate() {
    if (engine::Application* app = engine::Application::Current()) app->SetTargetFrameRate(60);
    engine::World& world = object().world();
    BirdImage = world.Find("BirdImage");
    BowsImage = world.Find("BowsImage");
    VsImage = world.Find("VsImage");
    ArrowImage = world.Find("ArrowImage");
    _loadingBar = world.Find("LoadingBar");
    Whoosh1 = engine::Resources::Load<engine::AudioClip>("Audio/TitleSounds/Whoosh1");
    Whoosh2 = engine::Resources::Load<engine::AudioClip>("Audio/TitleSounds/Whoosh2");
    Whoosh3 = engine::Resources::Load<engine::AudioClip>("Audio/TitleSounds/Whoosh3");
    ArrowHit = engine::Resources::Load<engine::AudioClip>("Audio/TitleSounds/Arrow_Hit");
    engine::SceneObject* player = world.Find("AudioPlayer");
    _audioSource = player ? player->GetComponent<engine::AudioSource>() : nullptr;
}

void LoadingScript::OnStart() { StartRoutine(LoadGameSceneAsync()); }

engine::Routine LoadingScript::LoadGameSceneAsync() {
    // Without a source or a clip the sound is skipped and the intro keeps its timing.
    auto play = [this](const engine::AudioClip* clip) {
        if (_audioSource && clip) _audioSource->PlayOneShot(clip, 1.0f);
    };
    // Started without co_await, so the whooshes are timed from the start of the slide: the first
    // after 0.1 s, the second after about 0.5 s.
    StartRoutine(UIController_::MoveUIElements_(BirdImage, 0, 332, 1700));
    co_await engine::Seconds(0.1f);
    play(Whoosh1);
    co_await engine::Seconds(0.4f);
    play(Whoosh2);
    co_await engine::Seconds(0.2f);
    co_await UIController_::IncreaseUIElementScale_(VsImage, 7);
    co_await engine::Seconds(0.3f);
    play(Whoosh3);
    play(ArrowHit);
    co_await UIController_::MoveUIElements_(BowsImage, 0, -121, 2000);
    co_await UIController_::MoveUIElements_(ArrowImage, 0, 104, 7000);
    co_await UIController_::MoveUIElements_(_loadingBar, 0, -382, 1000);
    co_await engine::Seconds(0.5f);

    engine::Slider* slider = object().world().FindComponent<engine::Slider>();
    engine::AsyncLoad load = engine::Scenes::LoadAsync(1);
    if (!load) co_return;
    // Keeps the game scene from taking over as soon as it is ready, which leaves time to show the
    // full bar.
    load.SetAllowSceneActivation(false);
    // The title scene ends when the game scene replaces it, and this routine with it.
    for (;;) {
        if (load.isDone()) co_return;
        if (slider) slider->SetValue(load.progress());
        // Progress of 0.9 counts as ready: the bar is set to full and held for a second before the
        // switch is allowed.
        if (load.progress() >= 0.9f) {
            if (slider) slider->SetValue(1);
            co_await engine::Seconds(1.0f);
            load.SetAllowSceneActivation(true);
        }
        co_await engine::EndOfFrame();
    }
}
