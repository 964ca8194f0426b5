#include "engine/anim/AnimationSystem.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"
#include "engine/routine/Time.h"

namespace engine {
namespace {

// Members register while enabled. Removal during a step leaves a hole that the step closes
// afterwards, so hooks that enable or disable animators mid-step are safe.
template <class T>
struct Registry {
    static constexpr std::size_t kRoom = 1024;
    std::vector<T*> items;
    // A depth, not a flag, because a callback may walk the same list again, as animatorCount does.
    // Holes are closed when the outermost walk ends; closing them sooner would shift entries under
    // the outer index.
    int stepping = 0;
    bool holes = false;

    void Add(T* t) {
        // Room for every animated copy of a busy scene's pools, made with the first member.
        if (items.capacity() == 0) items.reserve(kRoom);
        items.push_back(t);
    }
    void Remove(T* t) {
        auto it = std::find(items.begin(), items.end(), t);
        if (it == items.end()) return;
        if (stepping > 0) {
            *it = nullptr;
            holes = true;
        } else {
            items.erase(it);
        }
    }
    template <class F>
    void ForEach(const World& world, F&& f) {
        ++stepping;
        // Members added during the step wait for the next one.
        const std::size_t count = items.size();
        for (std::size_t i = 0; i < count; ++i) {
            T* t = items[i];
            if (t && &t->object().world() == &world) f(*t);
        }
        if (--stepping == 0 && holes) {
            std::erase(items, nullptr);
            holes = false;
        }
    }
};

Registry<Animator>& Animators() {
    static Registry<Animator> r;
    return r;
}

Registry<ParticleSystem>& Particles() {
    static Registry<ParticleSystem> r;
    return r;
}

}  // namespace

void AnimationSystem::Add(Animator* a) { Animators().Add(a); }
void AnimationSystem::Remove(Animator* a) { Animators().Remove(a); }
void AnimationSystem::Add(ParticleSystem* p) { Particles().Add(p); }
void AnimationSystem::Remove(ParticleSystem* p) { Particles().Remove(p); }

std::size_t AnimationSystem::animatorCount(const World& world) {
    std::size_t n = 0;
    Animators().ForEach(world, [&](Animator&) { ++n; });
    return n;
}

void AnimationSystem::Step(const World& world, float scaledDelta, float unscaledDelta) {
    Animators().ForEach(world, [&](Animator& a) { a.Update(scaledDelta, unscaledDelta); });
    Particles().ForEach(world, [&](ParticleSystem& p) { p.Simulate(scaledDelta, unscaledDelta); });
}

void AnimationSystem::OnAnimate(Runtime& app) { Step(app.world(), Time::deltaTime(), Time::unscaledDeltaTime()); }

void AnimationSystem::OnRender(Runtime& app) {
    RenderSystem* render = app.GetSystem<RenderSystem>();
    if (!render) return;
    RenderQueue& queue = render->queue();
    Particles().ForEach(app.world(), [&](ParticleSystem& p) {
        if (p.particleCount() > 0) p.Submit(queue);
    });
}

}  // namespace engine
