#pragma once
// The engine system that advances animators and particle systems once per frame, after the
// frame's routines (scaled or unscaled time as each asks), and hands the particles to the render
// system when the frame is drawn.
#include <cstddef>

#include "engine/core/Runtime.h"

namespace engine {

class Animator;
class ParticleSystem;
class World;

class AnimationSystem : public System {
public:
    void OnAnimate(Runtime& app) override;
    void OnRender(Runtime& app) override;

    // One step of everything enabled in the world, with explicit frame times (tests, benchmarks).
    static void Step(const World& world, float scaledDelta, float unscaledDelta);

    // Enabled animators and particle systems register themselves.
    static void Add(Animator* a);
    static void Remove(Animator* a);
    static void Add(ParticleSystem* p);
    static void Remove(ParticleSystem* p);
    static std::size_t animatorCount(const World& world);
};

}  // namespace engine
