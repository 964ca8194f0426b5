// Flights of 100 physics steps with 300 small dynamic circles in flight and 20 static triggers, through the
// engine and, for the same bodies, through a bare Box2D world; the ratio is the engine's overhead
// (transform sync both ways, contact queueing and delivery). The set-up first steps both worlds side
// by side for two flights and refuses to measure unless they simulate the same thing: the same
// contacts, and every circle at the same place, speed and sleep, bit for bit.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/app/Headless.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody2D.h"

using namespace engine;

namespace {

constexpr int kCircles = 300;
constexpr int kTriggers = 20;
constexpr int kStepsPerFlight = 100;
constexpr float kRadius = 0.1f;

struct Counter : Component {
    ENGINE_COMPONENT(Counter)
public:
    long long triggers = 0;
    void OnTriggerBegin(Collider2D&) override { ++triggers; }
};

Vec2 Start(int i) { return {-9.0f + 0.6f * static_cast<float>(i % 30), -4.0f + 0.4f * static_cast<float>(i / 30)}; }
// Computed from the index instead of drawn at random, so both worlds launch alike. Circle 3 gets
// 21 % 11 - 5 = 5 across and 8 + 9 % 5 = 12 up.
Vec2 Launch(int i) { return {static_cast<float>((i * 7) % 11) - 5.0f, 8.0f + static_cast<float>((i * 3) % 5)}; }
// Triggers stand one unit apart from x = -9.5 to 9.5, even ones at y = -1 and odd ones at y = 1.
Vec2 TriggerAt(int i) { return {-9.5f + static_cast<float>(i) * 1.0f, (i % 2) ? 1.0f : -1.0f}; }

// The reference side: the same triggers and circles made directly in Box2D. Sizes, places and
// speeds here must change together with the engine setup in the benchmark below, or the ratio
// compares two different loads.
struct Bare final : b2ContactListener {
    b2World world{b2Vec2(0, -9.81f)};
    std::vector<b2Body*> circles;
    long long begins = 0;
    void BeginContact(b2Contact*) override { ++begins; }
    Bare() {
        // The world keeps this pointer without owning it, so the object must stay at one address
        // while the world steps.
        world.SetContactListener(this);
        for (int i = 0; i < kTriggers; ++i) {
            b2BodyDef def;
            def.position.Set(TriggerAt(i).x, TriggerAt(i).y);
            b2Body* b = world.CreateBody(&def);
            b2PolygonShape box;
            // SetAsBox takes half extents, so this box is 0.5 by 3, the size given to the engine's
            // BoxCollider2D.
            box.SetAsBox(0.25f, 1.5f);
            b2FixtureDef f;
            f.shape = &box;
            f.isSensor = true;
            b->CreateFixture(&f);
        }
        for (int i = 0; i < kCircles; ++i) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position.Set(Start(i).x, Start(i).y);
            def.angularDamping = 0.05f;
            b2Body* b = world.CreateBody(&def);
            b2CircleShape c;
            c.m_radius = kRadius;
            b2FixtureDef f;
            f.shape = &c;
            f.density = 1;
            f.friction = 0.4f;
            b->CreateFixture(&f);
            b2MassData md;
            b->GetMassData(&md);
            // Brings the circle to mass 1 with its inertia in proportion. Density 1 and radius 0.1
            // give a mass of about 0.0314 and an inertia of about 0.000157, which becomes 0.005.
            // The inertia goes first because the next line overwrites the mass it divides by.
            md.I *= 1.0f / md.mass;
            md.mass = 1;
            b->SetMassData(&md);
            circles.push_back(b);
        }
    }
    // Launch always gives an upward speed of at least 8, and a nonzero velocity wakes a sleeping
    // Box2D body, so every circle flies again.
    void Relaunch() {
        for (int i = 0; i < kCircles; ++i) {
            circles[static_cast<std::size_t>(i)]->SetTransform({Start(i).x, Start(i).y}, 0);
            circles[static_cast<std::size_t>(i)]->SetLinearVelocity({Launch(i).x, Launch(i).y});
            circles[static_cast<std::size_t>(i)]->SetAngularVelocity(0);
        }
    }
};

int TouchingContacts(const b2World& w) {
    int n = 0;
    for (const b2Contact* c = w.GetContactList(); c; c = c->GetNext()) n += c->IsTouching() ? 1 : 0;
    return n;
}

// Empty when the engine's world and the bare one stand alike after this step.
std::string Mismatch(const b2World& engineWorld, const std::vector<RigidBody2D*>& bodies, const Bare& bare) {
    if (engineWorld.GetContactCount() != bare.world.GetContactCount() ||
        TouchingContacts(engineWorld) != TouchingContacts(bare.world)) {
        return "contacts " + std::to_string(engineWorld.GetContactCount()) + " (" +
               std::to_string(TouchingContacts(engineWorld)) + " touching) against bare " +
               std::to_string(bare.world.GetContactCount()) + " (" + std::to_string(TouchingContacts(bare.world)) + ")";
    }
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        const b2Body& b = *bare.circles[i];
        const Vec2 p = bodies[i]->position(), v = bodies[i]->velocity();
        if (p != Vec2(b.GetPosition().x, b.GetPosition().y) ||
            v != Vec2(b.GetLinearVelocity().x, b.GetLinearVelocity().y) || bodies[i]->IsSleeping() == b.IsAwake()) {
            return "circle " + std::to_string(i) + " differs";
        }
    }
    return {};
}

}  // namespace

static void BM_PhysicsStep300CirclesIn20Triggers(benchmark::State& state) {
    HeadlessRun run;
    auto* physics = run.app().AddSystem(std::make_unique<PhysicsSystem>());
    auto* counter = run.world().CreateObject("Counter")->AddComponent<Counter>();
    for (int i = 0; i < kTriggers; ++i) {
        SceneObject* o = run.world().CreateObject("Trigger");
        o->transform().SetPosition({TriggerAt(i), 0});
        auto* box = o->AddComponent<BoxCollider2D>();
        box->SetSize({0.5f, 3.0f});
        box->SetTrigger(true);
    }
    std::vector<RigidBody2D*> bodies;
    for (int i = 0; i < kCircles; ++i) {
        SceneObject* o = run.world().CreateObject("Circle");
        o->transform().SetPosition({Start(i), 0});
        bodies.push_back(o->AddComponent<RigidBody2D>());
        o->AddComponent<CircleCollider2D>()->SetRadius(kRadius);
        // Every circle tells the counter: the delivery path is part of the cost.
        o->AddComponent<Counter>();
    }
    Bare bare;
    auto relaunch = [&] {
        for (int i = 0; i < kCircles; ++i) {
            bodies[static_cast<std::size_t>(i)]->SetPosition(Start(i));
            bodies[static_cast<std::size_t>(i)]->SetRotation(0);
            bodies[static_cast<std::size_t>(i)]->SetVelocity(Launch(i));
            bodies[static_cast<std::size_t>(i)]->SetAngularVelocity(0);
        }
        bare.Relaunch();
    };
    for (int step = 0; step < 2 * kStepsPerFlight; ++step) {
        if (step % kStepsPerFlight == 0) relaunch();
        physics->Step(Time::kFixedStep);  // the first one builds the shapes
        bare.world.Step(Time::kFixedStep, 8, 3);
        if (const std::string why = Mismatch(physics->world().box2d(), bodies, bare); !why.empty()) {
            state.SkipWithError(
                ("the engine's world and the bare one part at step " + std::to_string(step) + ": " + why).c_str());
            return;
        }
    }
    const std::size_t noticesBefore = physics->stats().triggerNotices;
    using Clock = std::chrono::steady_clock;
    Clock::duration engineTime{}, bareTime{};
    long long flights = 0;
    // A flight at a time through each world, the engine's first in every other flight. Stepped in
    // turns one step at a time, the second world would step exactly what the first one just did (the
    // two are one simulation), with every branch the processor has just learnt: that alone made the
    // second of the two 5 to 7% quicker, whichever it was.
    auto fly = [](auto&& step) {
        const auto t0 = Clock::now();
        for (int i = 0; i < kStepsPerFlight; ++i) step();
        return Clock::now() - t0;
    };
    for (auto _ : state) {
        state.PauseTiming();
        relaunch();
        state.ResumeTiming();
        auto engineFlight = [&] { engineTime += fly([&] { physics->Step(Time::kFixedStep); }); };
        auto bareFlight = [&] { bareTime += fly([&] { bare.world.Step(Time::kFixedStep, 8, 3); }); };
        if (flights++ % 2 == 0) {
            engineFlight();
            bareFlight();
        } else {
            bareFlight();
            engineFlight();
        }
    }
    const long long steps = flights * kStepsPerFlight;
    const double engineUs = std::chrono::duration<double, std::micro>(engineTime).count() / static_cast<double>(steps);
    const double bareUs = std::chrono::duration<double, std::micro>(bareTime).count() / static_cast<double>(steps);
    state.counters["engine_step_us"] = engineUs;
    state.counters["box2d_step_us"] = bareUs;
    state.counters["physics_overhead_ratio"] = bareUs > 0 ? engineUs / bareUs : 0;
    state.counters["trigger_notices_per_step"] =
        static_cast<double>(physics->stats().triggerNotices - noticesBefore) / static_cast<double>(steps);
    benchmark::DoNotOptimize(counter->triggers);
    benchmark::DoNotOptimize(bare.begins);
}
BENCHMARK(BM_PhysicsStep300CirclesIn20Triggers)->Unit(benchmark::kMillisecond)->MinTime(3.0);

BENCHMARK_MAIN();
