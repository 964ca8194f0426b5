// Particle systems: emission, motion, lifetimes and the play / stop family with child systems.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/app/Headless.h"
#include "engine/app/StandardSystems.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/routine/Time.h"

using namespace engine;

namespace {

// Builds particle systems from short JSON descriptions in a headless run, steps the simulation by
// frames or seconds, and compares particle counts, velocities and ages with values worked out by
// hand. The fixture registers the component kinds and installs the standard systems before a test
// builds its objects. Each test then moves from emission to the end of the particles, so its later
// expectations depend on the time already stepped. Parent and child systems are joined through the
// transform passed when the child is built.
class Particles : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterEngineComponents();
        InstallStandardSystems(run.app());
    }
    // The time scale is global, so a test that leaves it at 0 would freeze the next one in the
    // same process.
    void TearDown() override { Time::SetTimeScale(1); }

    // Wraps the given properties in an object description with a single component and builds it
    // under the optional parent. Malformed JSON in `properties` throws from the parse.
    ParticleSystem* Make(const char* name, const char* properties, Transform* parent = nullptr) {
        nlohmann::json desc = {{"name", name}, {"components", nlohmann::json::array()}};
        nlohmann::json c = nlohmann::json::parse(properties);
        c["kind"] = "ParticleSystem";
        desc["components"].push_back(c);
        SceneObject* o = scene_file::Build(run.world(), desc, parent);
        run.world().Adopt(*o);
        return o->GetComponent<ParticleSystem>();
    }

    HeadlessRun run;
};

}  // namespace

TEST_F(Particles, BurstsLiveTheirLifetimeAndFallUnderGravity) {
    ParticleSystem* p = Make("Feathers", R"({"looping": false, "duration": 1, "rateOverTime": 0,
        "bursts": [{"time": 0, "count": 12}], "startLifetime": 0.5, "startSpeed": 5, "direction": 90,
        "gravityModifier": 1, "startSize": [0.2, 0.4], "maxParticles": 50})");
    ASSERT_TRUE(p->isPlaying());  // plays when it appears
    // The burst is due at time 0, so the first step emits all 12.
    run.Step();
    ASSERT_EQ(p->particleCount(), 12);
    for (int i = 0; i < p->particleCount(); ++i) {
        const auto& q = p->particles()[i];
        EXPECT_NEAR(q.velocity.y, 5, 1e-4f);  // born this frame, not yet moved
        EXPECT_NEAR(q.velocity.x, 0, 1e-4f);
        EXPECT_GE(q.size, 0.2f);
        EXPECT_LE(q.size, 0.4f);
    }
    // 0.3 s is inside the 0.5 s lifetime, so none has died. The speed should be 5 - 2.943 = 2.057
    // and the height 1.5 - 0.441 = 1.059; the tolerances absorb the error of moving in whole
    // steps.
    run.StepSeconds(0.3f);
    EXPECT_EQ(p->particleCount(), 12);
    // Rising and slowing: 5 - 9.81 t upwards after t seconds.
    EXPECT_NEAR(p->particles()[0].velocity.y, 5 - 9.81f * 0.3f, 0.05f);
    EXPECT_NEAR(p->particles()[0].position.y, 5 * 0.3f - 0.5f * 9.81f * 0.09f, 0.06f);
    // Age is now about 0.55 s, past the lifetime.
    run.StepSeconds(0.25f);
    EXPECT_EQ(p->particleCount(), 0);
    // This takes the total past the duration of 1 s; until then the system could count as playing
    // without any particles.
    run.StepSeconds(0.5f);
    EXPECT_FALSE(p->isPlaying());  // a system that does not loop ends with its particles
    EXPECT_FALSE(p->IsAlive());
}

TEST_F(Particles, RateSpreadAndLifetimeLooks) {
    ParticleSystem* p = Make("Sparks", R"({"rateOverTime": 20, "startLifetime": 10, "startSpeed": 2,
        "direction": 0, "spread": 90, "colorOverLifetime": [[0, "#ffffffff"], [1, "#ff000000"]],
        "sizeOverLifetime": [[0, 1], [1, 0]], "startSize": 1, "maxParticles": 100})");
    run.StepSeconds(1);
    // 20 per second for 1 s, none old enough to die; one either way allows for rounding at the
    // frame edges.
    EXPECT_NEAR(p->particleCount(), 20, 1);
    for (int i = 0; i < p->particleCount(); ++i) {
        const auto& q = p->particles()[i];
        const float angle = std::atan2(q.velocity.y, q.velocity.x) * kRad2Deg;
        // A spread of 90 is the full cone, 45 degrees to each side of the direction.
        EXPECT_LE(std::fabs(angle), 45.01f);
    }
    // A copy, so setting its age to half its lifetime leaves the live particle alone. Green, alpha
    // and size each run from 1 to 0 and so read 0.5 there.
    ParticleSystem::Particle q = p->particles()[0];
    q.age = q.lifetime / 2;
    EXPECT_NEAR(p->ParticleColor(q).g, 0.5f, 1e-4f);
    EXPECT_NEAR(p->ParticleColor(q).a, 0.5f, 1e-4f);
    EXPECT_NEAR(p->ParticleSize(q), 0.5f, 1e-4f);

    // Capacity bounds the count however long it runs.
    run.StepSeconds(10);
    // Without the limit about 200 would be alive: 20 per second, each living 10 s.
    EXPECT_LE(p->particleCount(), 100);

    // Scaled systems wait at time scale 0.
    Time::SetTimeScale(0);
    const int before = p->particleCount();
    const float age = p->particles()[0].age;
    run.Step(30);
    EXPECT_EQ(p->particleCount(), before);
    EXPECT_FLOAT_EQ(p->particles()[0].age, age);
}

TEST_F(Particles, PlayAndStopReachChildSystemsAndDeathBurstsFollowTheirParent) {
    ParticleSystem* rocket = Make("Fireworks(Rocket)", R"({"playOnAwake": false, "looping": false, "duration": 0.1,
        "rateOverTime": 0, "bursts": [{"time": 0, "count": 2}], "startLifetime": 0.5, "startSpeed": 8,
        "direction": 90, "spread": 20})");
    ParticleSystem* sparks = Make("Sparks", R"({"emitOnParentDeath": true, "deathBurstCount": 15,
        "startLifetime": 1, "startSpeed": [1, 3], "spread": 360})", &rocket->transform());
    ParticleSystem* trail = Make("Trail", R"({"playOnAwake": false, "rateOverTime": 30, "startLifetime": 5})",
                                 &rocket->transform());
    run.Step(5);
    EXPECT_EQ(rocket->particleCount(), 0);
    EXPECT_EQ(trail->particleCount(), 0);

    rocket->Play();  // with its children
    EXPECT_TRUE(trail->isPlaying());
    run.Step();
    EXPECT_EQ(rocket->particleCount(), 2);
    EXPECT_EQ(sparks->particleCount(), 0);
    run.StepSeconds(0.6f);
    EXPECT_EQ(rocket->particleCount(), 0);
    // Two rockets with 15 sparks each; the sparks live 1 s and are still there.
    EXPECT_EQ(sparks->particleCount(), 30);  // each rocket burst where it died
    // Sparks born at the origin could have risen only about 0.35 by now (speed 3 for little over
    // 0.1 s), so 1.5 shows that they started high up.
    for (int i = 0; i < sparks->particleCount(); ++i) EXPECT_GT(sparks->particles()[i].position.y, 1.5f);
    const int trailed = trail->particleCount();
    EXPECT_GT(trailed, 10);

    rocket->Stop();  // children too: they stop emitting, their particles live on
    EXPECT_FALSE(trail->isEmitting());
    run.StepSeconds(0.5f);
    // The trail's particles live 5 s, so an unchanged count means that none was added.
    EXPECT_EQ(trail->particleCount(), trailed);
    // Unlike the plain Stop above, this one also removes the living particles.
    rocket->Stop(true, true);
    EXPECT_EQ(trail->particleCount(), 0);
    EXPECT_EQ(sparks->particleCount(), 0);

    // Deactivation clears a system.
    trail->Play(false);
    run.Step(10);
    EXPECT_GT(trail->particleCount(), 0);
    trail->object().SetActive(false);
    EXPECT_EQ(trail->particleCount(), 0);
    EXPECT_FALSE(trail->isPlaying());
}
