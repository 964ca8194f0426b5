#pragma once
// Particle systems for the game's effects (fireworks, a burst of feathers): emission by rate and
// by timed bursts, lifetime, start speed in a direction with a spread, start size, colour and
// rotation, gravity and drag, colour and size over each particle's life, one sprite for all.
// Playing and stopping reach the systems of the children too unless told otherwise. A system can
// instead act as the death burst of its parent's particles (a rocket that bursts into sparks).
// Storage for every particle is made once; playing allocates nothing.
//
// Scene-file properties, as the settings below: "duration", "looping", "playOnAwake", "startDelay",
// "startLifetime", "startSpeed", "startSize", "startRotation", "spinSpeed" (each a number or
// [min, max]), "startColor" (a colour or a list to pick from), "gravityModifier", "drag",
// "rateOverTime", "bursts" ([{"time", "count"}]), "direction", "spread", "radius",
// "colorOverLifetime" ([[t, colour]]), "sizeOverLifetime" ([[t, scale]]), "space" ("world" or
// "local"), "useUnscaledTime", "sortingLayer", "sortingOrder", "sprite" (a sprite reference),
// "emitOnParentDeath", "deathBurstCount", "maxParticles", "seed".
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/core/Component.h"

namespace engine {

class RenderQueue;
class Sprite;

class ParticleSystem : public Component {
    ENGINE_COMPONENT(ParticleSystem)
public:
    struct Range {
        float min = 0;
        float max = 0;
    };
    struct Burst {
        float time = 0;
        int count = 0;
    };
    struct ColorKey {
        float time;
        glm::vec4 color;
    };
    struct SizeKey {
        float time;
        float scale;
    };
    struct Particle {
        Vec3 position;  // world space, or the emitter's space for local simulation
        Vec3 velocity;
        float age;
        float lifetime;
        float size;
        float rotation;  // degrees
        float spin;      // degrees per second
        glm::vec4 color;
    };
    enum class Space { World, Local };

    // What the scene file sets; Load fills it, the system reads it.
    struct Settings {
        float duration = 5;
        bool looping = true;
        bool playOnAwake = true;
        float startDelay = 0;
        Range startLifetime{1, 1};
        Range startSpeed{5, 5};
        Range startSize{0.1f, 0.1f};
        Range startRotation{0, 0};
        Range spinSpeed{0, 0};
        std::vector<glm::vec4> startColors{{1, 1, 1, 1}};  // one is chosen at random per particle
        float gravityModifier = 0;  // times (0, -9.81)
        float drag = 0;             // fraction of the speed lost per second
        float rateOverTime = 10;
        std::vector<Burst> bursts;
        float direction = 90;  // degrees from +x, counterclockwise, before the emitter's rotation
        float spread = 0;      // full angle of the cone, degrees
        float radius = 0;      // particles start within this circle around the emitter
        std::vector<ColorKey> colorOverLifetime;  // multiplies the start colour; empty: none
        std::vector<SizeKey> sizeOverLifetime;    // multiplies the start size; empty: none
        Space space = Space::World;
        bool useUnscaledTime = false;
        int sortingOrder = 0;
        const Sprite* sprite = nullptr;  // nullptr: plain squares of the colour
        // Death bursts: this system emits only when a particle of the parent system dies, this many
        // particles at its place.
        bool emitOnParentDeath = false;
        int deathBurstCount = 20;
    };
    const Settings& settings() const { return settings_; }

    // Capacity; changing it clears the particles.
    int maxParticles() const { return static_cast<int>(capacity_); }
    void SetMaxParticles(int n);
    void SetSeed(std::uint32_t seed) { rng_ = seed ? seed : 0x9E3779B9u; }

    void Play(bool withChildren = true);
    // Emission stops; living particles finish their lives unless `clear`.
    void Stop(bool withChildren = true, bool clear = false);
    void Clear(bool withChildren = true);
    // Emits now, whether playing or not.
    void Emit(int count);
    void EmitAt(const Vec3& worldPosition, int count);

    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return playing_ && emitting_; }
    // Playing or still showing particles.
    bool IsAlive() const { return playing_ || count_ > 0; }
    int particleCount() const { return static_cast<int>(count_); }
    const Particle* particles() const { return particles_.data(); }
    // Where a particle is in world space and how it looks now.
    Vec3 ParticleWorldPosition(const Particle& p) const;
    glm::vec4 ParticleColor(const Particle& p) const;
    float ParticleSize(const Particle& p) const;

    // Drawn among the world's sprites by this layer (and the order above).
    const std::string& sortingLayerName() const { return sortingLayer_; }
    void SetSortingLayer(const std::string& name);

    // One step (the animation system calls it).
    void Simulate(float scaledDelta, float unscaledDelta);
    // Every particle into the render queue.
    void Submit(RenderQueue& queue) const;

    void Load(const nlohmann::json& properties) override;
    void Dump(nlohmann::json& out) const override;
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    template <class F>
    void ForSelfAndChildren(bool withChildren, F&& f);
    float Random01();
    float Pick(const Range& r);
    void Spawn(const Vec3& worldOrigin, float baseAngle);
    void EmitFromEmitter(int count);
    void ChildrenDeathBurst(const Vec3& worldPosition);

    Settings settings_;
    std::vector<Particle> particles_;
    std::size_t count_ = 0;
    std::size_t capacity_ = 1000;
    std::uint32_t rng_ = 0x9E3779B9u;
    bool seeded_ = false;
    bool playing_ = false;
    bool emitting_ = false;
    bool firstStep_ = false;
    float systemTime_ = 0;
    float delayLeft_ = 0;
    float emitCarry_ = 0;
    bool registered_ = false;
    std::string sortingLayer_ = "Default";
    int sortingLayerValue_ = 0;
};

}  // namespace engine
