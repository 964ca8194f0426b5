/*
 * Simulates a particle effect on the CPU and draws one quad per living particle. Living particles
 * fill the front of a fixed pool, the first count_ slots, and the rest is spare room. Load fills
 * the settings and sizes the pool, OnCreate settles the random seed, and OnEnable registers with
 * the animation system and may call Play. Each Simulate ages and moves the living, then emits what
 * the system's clock has passed, so new particles first move on the following step. A dying
 * particle can set off bursts in systems on child objects. Submit only reads this state.
 */
#include "engine/anim/ParticleSystem.h"
#include "engine/base/Trig.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/anim/AnimationSystem.h"
#include "engine/base/Log.h"
#include "engine/core/JsonRead.h"
#include "engine/core/SceneObject.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRef.h"

namespace engine {

namespace {
// Acceleration along y, scaled by gravityModifier; a modifier of 0 gives weightless particles and
// a negative one makes them rise.
constexpr float kGravity = -9.81f;

// Depth first, parents before children. An inactive object ends the walk for its whole subtree,
// and components already marked for destruction are passed over.
template <class F>
void VisitSystems(SceneObject& o, F& f) {
    if (!o.activeInHierarchy()) return;
    for (const auto& c : o.components()) {
        if (auto* p = dynamic_cast<ParticleSystem*>(c.get()); p && !p->isDestroyRequested()) f(*p);
    }
    for (Transform* child : o.transform().children()) VisitSystems(child->object(), f);
}
}  // namespace

// Without children, f runs on this system even if its object is inactive. With children, the walk
// starts at the object, so sibling systems on it are reached too, and nothing is if it is
// inactive.
template <class F>
void ParticleSystem::ForSelfAndChildren(bool withChildren, F&& f) {
    if (!withChildren) {
        f(*this);
        return;
    }
    VisitSystems(object(), f);
}

// Reallocates the pool and drops all living particles. A negative n counts as 0, which leaves a
// system that never spawns.
void ParticleSystem::SetMaxParticles(int n) {
    capacity_ = static_cast<std::size_t>(std::max(0, n));
    particles_.assign(capacity_, Particle{});
    count_ = 0;
}

// Advances rng_ and returns a value from 0 up to but not including 1. The state must not be zero,
// since shifts and xors of zero give zero again.
float ParticleSystem::Random01() {
    // xorshift32: each system has its own stream, so effects never disturb the game's random numbers.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // The top 24 bits over 2^24: a float holds 24 bits exactly, so the result cannot round up to
    // 1.
    return static_cast<float>(rng_ >> 8) * (1.0f / 16777216.0f);
}

// Draws a number even when min equals max, so a fixed setting uses up as much of the stream as a
// range.
float ParticleSystem::Pick(const Range& r) { return r.min + (r.max - r.min) * Random01(); }

void ParticleSystem::Play(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& p) {
        // A system still emitting is left alone rather than restarted; one that has stopped
        // emitting starts again from time 0, with its living particles kept.
        if (p.playing_ && p.emitting_) return;
        p.playing_ = true;
        // Systems that wait for a parent's particle to die emit nothing by rate or burst list;
        // their particles come through EmitAt.
        p.emitting_ = !p.settings_.emitOnParentDeath;
        p.systemTime_ = 0;
        p.delayLeft_ = p.settings_.startDelay;
        p.emitCarry_ = 0;
        p.firstStep_ = true;
    });
}

// Without clear, the particles already out live on: Simulate keeps moving them while count_ is
// above 0.
void ParticleSystem::Stop(bool withChildren, bool clear) {
    ForSelfAndChildren(withChildren, [clear](ParticleSystem& p) {
        p.playing_ = false;
        p.emitting_ = false;
        if (clear) p.count_ = 0;
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& p) { p.count_ = 0; });
}

// A full pool drops the new particle silently. The order of the random draws below is part of the
// effect: moving one changes what a given seed produces.
void ParticleSystem::Spawn(const Vec3& origin, float baseAngle) {
    if (count_ >= capacity_) return;
    Particle& p = particles_[count_++];
    // The spread is centred on the base angle: base 90 and spread 60 give directions from 60 to
    // 120 degrees.
    const float angle = (baseAngle + (Random01() - 0.5f) * settings_.spread) * kDeg2Rad;
    const float speed = Pick(settings_.startSpeed);
    Vec3 at = origin;
    if (settings_.radius > 0) {
        const float a = Random01() * 2 * kPi;
        // The square root spreads points evenly over the disc's area; a plain random factor would
        // crowd them at the centre. A draw of 0.25 lands at half the radius.
        const float r = settings_.radius * std::sqrt(Random01());
        at += Vec3(engine::trig::Cos(a) * r, engine::trig::Sin(a) * r, 0);
    }
    p.position = at;
    p.velocity = {engine::trig::Cos(angle) * speed, engine::trig::Sin(angle) * speed, 0};
    p.age = 0;
    // Kept above zero because colour and size divide age by lifetime.
    p.lifetime = std::max(0.0001f, Pick(settings_.startLifetime));
    p.size = Pick(settings_.startSize);
    p.rotation = Pick(settings_.startRotation);
    p.spin = Pick(settings_.spinSpeed);
    if (settings_.startColors.empty()) {
        p.color = {1, 1, 1, 1};
    } else {
        // With three colours a draw of 0.5 gives 1.5, so index 1; the min keeps the index within
        // the list.
        const std::size_t i = std::min(settings_.startColors.size() - 1, static_cast<std::size_t>(Random01() * static_cast<float>(settings_.startColors.size())));
        p.color = settings_.startColors[i];
    }
}

// In world space the emitter's z rotation is added to the direction here. In local space it is
// left out, because ParticleWorldPosition applies the whole transform later and the turn would
// count twice.
void ParticleSystem::EmitFromEmitter(int count) {
    const Transform& t = transform();
    const float base = settings_.direction + t.eulerAngles().z;
    if (settings_.space == Space::World) {
        const Vec3 origin = t.position();
        for (int i = 0; i < count; ++i) Spawn(origin, base);
    } else {
        // Local space: positions and directions are the emitter's own.
        for (int i = 0; i < count; ++i) Spawn({0, 0, 0}, settings_.direction);
    }
}

void ParticleSystem::Emit(int count) {
    if (count > 0) EmitFromEmitter(count);
}

// The point is converted into the space particles are stored in. Works on a system that isn't
// playing; a count of 0 or less spawns nothing.
void ParticleSystem::EmitAt(const Vec3& worldPosition, int count) {
    const Vec3 origin = settings_.space == Space::World ? worldPosition : transform().InverseTransformPoint(worldPosition);
    const float base = settings_.space == Space::World ? settings_.direction + transform().eulerAngles().z : settings_.direction;
    for (int i = 0; i < count; ++i) Spawn(origin, base);
}

// Reaches direct children only; deeper systems get their turn when the children's own particles
// die. Each child system bursts by its own deathBurstCount.
void ParticleSystem::ChildrenDeathBurst(const Vec3& worldPosition) {
    for (Transform* child : transform().children()) {
        if (!child->object().activeInHierarchy()) continue;
        for (const auto& c : child->object().components()) {
            auto* p = dynamic_cast<ParticleSystem*>(c.get());
            if (p && p->settings_.emitOnParentDeath && p->isActiveAndEnabled()) p->EmitAt(worldPosition, p->settings_.deathBurstCount);
        }
    }
}

// Local particles follow the emitter as it moves, while world ones stay where they were spawned.
Vec3 ParticleSystem::ParticleWorldPosition(const Particle& p) const {
    return settings_.space == Space::World ? p.position : transform().TransformPoint(p.position);
}

// Blends between the keys around the particle's normalized age and multiplies by its start colour.
// Outside the keys the nearest one holds. With alpha 1 at 0.5 and 0 at 1, an age of 1.5 in a life
// of 2 gives t 0.75, u 0.5 and alpha 0.5. Keys must be in time order, which Load ensures.
glm::vec4 ParticleSystem::ParticleColor(const Particle& p) const {
    if (settings_.colorOverLifetime.empty()) return p.color;
    const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    const auto& k = settings_.colorOverLifetime;
    glm::vec4 g = k.front().color;
    if (t >= k.back().time) {
        g = k.back().color;
    } else if (t > k.front().time) {
        for (std::size_t i = 1; i < k.size(); ++i) {
            // The first key at or after t ends the segment. Two keys at the same time make a hard
            // step: up to that time the blend runs to the first, after it from the second.
            if (t <= k[i].time) {
                const float span = k[i].time - k[i - 1].time;
                const float u = span > 0 ? (t - k[i - 1].time) / span : 1.0f;
                g = glm::mix(k[i - 1].color, k[i].color, u);
                break;
            }
        }
    }
    return p.color * g;
}

// Works as ParticleColor does, on a scale: start size 2 with keys 1 at 0 and 0 at 1 is size 1 at
// half its life.
float ParticleSystem::ParticleSize(const Particle& p) const {
    if (settings_.sizeOverLifetime.empty()) return p.size;
    const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    const auto& k = settings_.sizeOverLifetime;
    float s = k.front().scale;
    if (t >= k.back().time) {
        s = k.back().scale;
    } else if (t > k.front().time) {
        for (std::size_t i = 1; i < k.size(); ++i) {
            if (t <= k[i].time) {
                const float span = k[i].time - k[i - 1].time;
                const float u = span > 0 ? (t - k[i - 1].time) / span : 1.0f;
                s = k[i - 1].scale + (k[i].scale - k[i - 1].scale) * u;
                break;
            }
        }
    }
    return p.size * s;
}

// Looks the value up once, so Submit needn't search by name for each particle.
void ParticleSystem::SetSortingLayer(const std::string& name) {
    sortingLayer_ = name;
    sortingLayerValue_ = SortingLayers::ValueOf(name);
}

void ParticleSystem::Submit(RenderQueue& queue) const {
    QuadDraw q = settings_.sprite ? QuadDraw::FromSprite(*settings_.sprite) : QuadDraw{};
    q.space = RenderSpace::World;
    for (std::size_t i = 0; i < count_; ++i) {
        const Particle& p = particles_[i];
        const Vec3 at = ParticleWorldPosition(p);
        const float half = ParticleSize(p) * 0.5f;
        const float a = p.rotation * kDeg2Rad;
        const Vec2 x{engine::trig::Cos(a) * half, engine::trig::Sin(a) * half};
        // x turned by 90 degrees. At size 2 and rotation 0, x is (1, 0) and y is (0, 1), so the
        // corners lie one unit from the centre on both axes.
        const Vec2 y{-x.y, x.x};
        const Vec2 c{at.x, at.y};
        q.corners[0] = c - x - y;
        q.corners[1] = c - x + y;
        q.corners[2] = c + x + y;
        q.corners[3] = c + x - y;
        q.color = ParticleColor(p);
        q.key = {sortingLayerValue_, settings_.sortingOrder, at.z};
        queue.Submit(q);
    }
}

void ParticleSystem::Simulate(float scaledDelta, float unscaledDelta) {
    if (!isActiveAndEnabled()) return;
    // A negative delta counts as 0, so particles never grow younger.
    const float dt = std::max(0.0f, settings_.useUnscaledTime ? unscaledDelta : scaledDelta);
    if (count_ == 0 && !playing_) return;

    // Living particles first; the dead are replaced by the last one.
    const Vec3 gravity{0, kGravity * settings_.gravityModifier, 0};
    // Drag 2 over 0.1 seconds keeps 0.8 of the velocity. The floor at 0 makes a long step stop the
    // particle instead of reversing it.
    const float keep = std::max(0.0f, 1.0f - settings_.drag * dt);
    for (std::size_t i = 0; i < count_;) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // Must be read before the next line, which overwrites the slot p refers to.
            const Vec3 where = ParticleWorldPosition(p);
            particles_[i] = particles_[--count_];
            ChildrenDeathBurst(where);
            // i stays put, as the slot now holds the former last particle, which hasn't been
            // stepped yet.
            continue;
        }
        // Velocity changes before position, so the move already uses the new speed.
        p.velocity = (p.velocity + gravity * dt) * keep;
        p.position += p.velocity * dt;
        p.rotation += p.spin * dt;
        ++i;
    }

    if (!playing_ || !emitting_) return;
    float step = dt;
    if (delayLeft_ > 0) {
        delayLeft_ -= step;
        if (delayLeft_ > 0) return;
        // The time left after the delay still emits: 0.05 of delay and a step of 0.1 leave 0.05 to
        // cover.
        step = -delayLeft_;
        delayLeft_ = 0;
    }
    // Bursts and rate over the stretch of the system's clock this step covers, loop by loop.
    const float length = std::max(0.0001f, settings_.duration);
    // Limits one step to 64 passes when it is long and the duration tiny; time left after that is
    // dropped.
    for (int guard = 0; guard < 64; ++guard) {
        const float from = systemTime_;
        const float to = std::min(length, systemTime_ + step);
        for (const Burst& b : settings_.bursts) {
            // The start is excluded and the end included, so a burst at 0.1 fires in the step 0 to
            // 0.1 and not again in 0.1 to 0.2. The first step of a pass includes its start, or
            // bursts at 0 would never fire.
            const bool inside = (firstStep_ ? b.time >= from : b.time > from) && b.time <= to;
            if (inside) EmitFromEmitter(b.count);
        }
        firstStep_ = false;
        // Carries fractions between steps: rate 10 at 0.016 seconds adds 0.16, so the seventh step
        // reaches 1.12, emits one and keeps 0.12.
        emitCarry_ += settings_.rateOverTime * (to - from);
        if (emitCarry_ >= 1) {
            const int n = static_cast<int>(emitCarry_);
            emitCarry_ -= static_cast<float>(n);
            EmitFromEmitter(n);
        }
        step -= to - from;
        systemTime_ = to;
        if (systemTime_ < length) break;
        if (!settings_.looping) {
            emitting_ = false;
            // A system that stopped emitting on its own is done once its particles are.
            if (count_ == 0) playing_ = false;
            break;
        }
        // Wraps with the rest of the step: at 0.9 of a duration of 1, a step of 0.3 finishes the
        // pass and goes on to 0.2 in the next.
        systemTime_ = 0;
        firstStep_ = true;
        if (step <= 0) break;
    }
    if (!emitting_ && count_ == 0) playing_ = false;
}

// Settings absent from the document mostly keep their current value; space is an exception and
// returns to world.
void ParticleSystem::Load(const nlohmann::json& p) {
    Component::Load(p);
    auto range = [&](const char* key, Range fallback) {
        auto it = p.find(key);
        if (it == p.end()) return fallback;
        // A plain number becomes a range with equal ends, so 5 always picks 5.
        if (it->is_number()) return Range{it->get<float>(), it->get<float>()};
        if (it->is_array() && it->size() == 2 && (*it)[0].is_number() && (*it)[1].is_number()) {
            return Range{(*it)[0].get<float>(), (*it)[1].get<float>()};
        }
        Log::Warning(std::string("Particle setting \"") + key + "\" is a number or [min, max] on " + object().name());
        return fallback;
    };
    settings_.duration = json_read::ReadFloat(p, "duration", settings_.duration);
    settings_.looping = json_read::ReadBool(p, "looping", settings_.looping);
    settings_.playOnAwake = json_read::ReadBool(p, "playOnAwake", settings_.playOnAwake);
    settings_.startDelay = json_read::ReadFloat(p, "startDelay", settings_.startDelay);
    settings_.startLifetime = range("startLifetime", settings_.startLifetime);
    settings_.startSpeed = range("startSpeed", settings_.startSpeed);
    settings_.startSize = range("startSize", settings_.startSize);
    settings_.startRotation = range("startRotation", settings_.startRotation);
    settings_.spinSpeed = range("spinSpeed", settings_.spinSpeed);
    if (auto it = p.find("startColor"); it != p.end()) {
        settings_.startColors.clear();
        // A first element that is a string or an array means a list of colours to pick from; [1,
        // 0, 0, 1] starts with a number and is read as one colour.
        if (it->is_array() && !it->empty() && ((*it)[0].is_string() || (*it)[0].is_array())) {
            for (const auto& c : *it) {
                const nlohmann::json one{{"c", c}};
                settings_.startColors.push_back(json_read::ReadColor(one, "c", {1, 1, 1, 1}));
            }
        } else {
            settings_.startColors.push_back(json_read::ReadColor(p, "startColor", {1, 1, 1, 1}));
        }
    }
    settings_.gravityModifier = json_read::ReadFloat(p, "gravityModifier", settings_.gravityModifier);
    settings_.drag = json_read::ReadFloat(p, "drag", settings_.drag);
    settings_.rateOverTime = json_read::ReadFloat(p, "rateOverTime", settings_.rateOverTime);
    if (auto it = p.find("bursts"); it != p.end() && it->is_array()) {
        settings_.bursts.clear();
        for (const auto& b : *it) {
            if (b.is_object()) settings_.bursts.push_back({b.value("time", 0.0f), b.value("count", 0)});
        }
    }
    settings_.direction = json_read::ReadFloat(p, "direction", settings_.direction);
    settings_.spread = json_read::ReadFloat(p, "spread", settings_.spread);
    settings_.radius = json_read::ReadFloat(p, "radius", settings_.radius);
    if (auto it = p.find("colorOverLifetime"); it != p.end() && it->is_array()) {
        settings_.colorOverLifetime.clear();
        for (const auto& k : *it) {
            if (!k.is_array() || k.size() != 2 || !k[0].is_number()) continue;
            const nlohmann::json one{{"c", k[1]}};
            settings_.colorOverLifetime.push_back({k[0].get<float>(), json_read::ReadColor(one, "c", {1, 1, 1, 1})});
        }
        // ParticleColor searches in ascending time. A stable sort keeps keys of equal time in
        // document order, which decides the direction of a hard step.
        std::stable_sort(settings_.colorOverLifetime.begin(), settings_.colorOverLifetime.end(), [](const ColorKey& a, const ColorKey& b) { return a.time < b.time; });
    }
    if (auto it = p.find("sizeOverLifetime"); it != p.end() && it->is_array()) {
        settings_.sizeOverLifetime.clear();
        for (const auto& k : *it) {
            if (k.is_array() && k.size() == 2 && k[0].is_number() && k[1].is_number()) {
                settings_.sizeOverLifetime.push_back({k[0].get<float>(), k[1].get<float>()});
            }
        }
        std::stable_sort(settings_.sizeOverLifetime.begin(), settings_.sizeOverLifetime.end(), [](const SizeKey& a, const SizeKey& b) { return a.time < b.time; });
    }
    const std::string s = json_read::ReadString(p, "space", "world");
    settings_.space = s == "local" ? Space::Local : Space::World;
    settings_.useUnscaledTime = json_read::ReadBool(p, "useUnscaledTime", settings_.useUnscaledTime);
    settings_.sortingOrder = json_read::ReadInt(p, "sortingOrder", settings_.sortingOrder);
    if (p.contains("sortingLayer")) SetSortingLayer(json_read::ReadString(p, "sortingLayer", "Default"));
    if (auto it = p.find("sprite"); it != p.end()) settings_.sprite = LoadSpriteRef(*it);
    settings_.emitOnParentDeath = json_read::ReadBool(p, "emitOnParentDeath", settings_.emitOnParentDeath);
    settings_.deathBurstCount = json_read::ReadInt(p, "deathBurstCount", settings_.deathBurstCount);
    // Only a non-negative integer counts as a seed; with anything else OnCreate may derive one
    // from the object's name.
    if (auto it = p.find("seed"); it != p.end() && it->is_number_unsigned()) {
        SetSeed(it->get<std::uint32_t>());
        seeded_ = true;
    }
    const int max = json_read::ReadInt(p, "maxParticles", static_cast<int>(capacity_));
    // Runs even when maxParticles is absent, so loading always empties the pool.
    SetMaxParticles(max);
}

void ParticleSystem::OnCreate() {
    // Allocates the pool if Load hasn't already done so.
    if (particles_.size() != capacity_) particles_.assign(capacity_, Particle{});
    SetSortingLayer(sortingLayer_);
    if (!seeded_) {
        // A stream of its own per object name, the same every run.
        std::uint32_t h = 2166136261u;
        // FNV-1a over the name's bytes; objects with the same name get the same stream.
        for (unsigned char c : object().name()) h = (h ^ c) * 16777619u;
        SetSeed(h);
        seeded_ = true;
    }
}

void ParticleSystem::OnEnable() {
    if (!registered_) {
        registered_ = true;
        AnimationSystem::Add(this);
    }
    // Play(false) starts this system alone. Systems that wait for a parent's death are not started
    // here.
    if (settings_.playOnAwake && !settings_.emitOnParentDeath) Play(false);
}

// Drops every particle and both flags, so enabling again starts empty and Play doesn't take the
// system for one already running.
void ParticleSystem::OnDisable() {
    playing_ = false;
    emitting_ = false;
    count_ = 0;
    if (registered_) {
        registered_ = false;
        AnimationSystem::Remove(this);
    }
}

void ParticleSystem::Dump(nlohmann::json& out) const {
    out["playing"] = playing_;
    out["particles"] = count_;
}

}  // namespace engine
