// The world places bodies of triggers itself instead of through b2Body::SetTransform, on Box2D's own
// members. These twins hold it to Box2D's rules: two worlds with the same bodies, one placed by
// SetTransform and one by PlaceTriggerBody, must agree on every placement and on every contact that
// begins and ends. A Box2D that keeps its placement another way fails here, not in a round.
#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/physics/BodyPlacement.h"

using engine::physics_detail::OnlyTriggers;
using engine::physics_detail::PlaceTriggerBody;

namespace {

// Contacts by the creation order of their fixtures' bodies, begun and ended in one step.
struct Events final : b2ContactListener {
    std::vector<std::pair<int, int>> begun, ended;
    static std::pair<int, int> Key(b2Contact* c) {
        const int a = static_cast<int>(c->GetFixtureA()->GetBody()->GetUserData().pointer);
        const int b = static_cast<int>(c->GetFixtureB()->GetBody()->GetUserData().pointer);
        return {std::min(a, b), std::max(a, b)};
    }
    void BeginContact(b2Contact* c) override { begun.push_back(Key(c)); }
    void EndContact(b2Contact* c) override { ended.push_back(Key(c)); }
    void Sort() {
        std::sort(begun.begin(), begun.end());
        std::sort(ended.begin(), ended.end());
    }
};

struct Twin {
    b2World world{b2Vec2(0, -9.81f)};
    Events events;
    std::vector<b2Body*> bodies;
    b2Body* trigger = nullptr;      // kinematic, two sensors: a circle and a turned box off its centre
    b2Body* heavyTrigger = nullptr;  // dynamic with a dense sensor: its centre of mass is off its origin

    b2Body* Add(b2BodyType type, b2Vec2 at, float angle) {
        b2BodyDef def;
        def.type = type;
        def.position = at;
        def.angle = angle;
        def.userData.pointer = bodies.size();
        bodies.push_back(world.CreateBody(&def));
        return bodies.back();
    }
    static void Box(b2Body* b, float hx, float hy, b2Vec2 centre, float angle, bool sensor, float density) {
        b2PolygonShape box;
        box.SetAsBox(hx, hy, centre, angle);
        b2FixtureDef f;
        f.shape = &box;
        f.isSensor = sensor;
        f.density = density;
        b->CreateFixture(&f);
    }
    static void Circle(b2Body* b, float r, b2Vec2 centre, bool sensor) {
        b2CircleShape c;
        c.m_radius = r;
        c.m_p = centre;
        b2FixtureDef f;
        f.shape = &c;
        f.isSensor = sensor;
        f.density = 1;
        b->CreateFixture(&f);
    }
    Twin() {
        world.SetContactListener(&events);
        Box(Add(b2_staticBody, {0, -1}, 0), 10, 0.5f, {0, 0}, 0, false, 0);  // ground
        for (int i = 0; i < 4; ++i) Circle(Add(b2_dynamicBody, {-3.0f + 2.0f * static_cast<float>(i), 0}, 0), 0.4f, {0, 0}, false);
        Box(Add(b2_staticBody, {4, 2}, 0.3f), 0.5f, 1.5f, {0, 0}, 0, true, 0);  // a static trigger
        trigger = Add(b2_kinematicBody, {-8, 3}, 0);
        Circle(trigger, 0.3f, {0, 0}, true);
        Box(trigger, 0.6f, 0.1f, {0.5f, 0.2f}, 0.7f, true, 0);
        heavyTrigger = Add(b2_dynamicBody, {8, 3}, 0);
        heavyTrigger->SetGravityScale(0);
        Box(heavyTrigger, 0.3f, 0.3f, {0.4f, -0.2f}, 0, true, 2);
    }
};

void ExpectSamePlacement(const b2Body& a, const b2Body& b) {
    EXPECT_EQ(a.GetPosition().x, b.GetPosition().x);
    EXPECT_EQ(a.GetPosition().y, b.GetPosition().y);
    EXPECT_EQ(a.GetAngle(), b.GetAngle());
    EXPECT_EQ(a.GetTransform().q.s, b.GetTransform().q.s);
    EXPECT_EQ(a.GetTransform().q.c, b.GetTransform().q.c);
    EXPECT_EQ(a.GetWorldCenter().x, b.GetWorldCenter().x);
    EXPECT_EQ(a.GetWorldCenter().y, b.GetWorldCenter().y);
    EXPECT_EQ(a.IsAwake(), b.IsAwake());
    for (const b2Fixture *fa = a.GetFixtureList(), *fb = b.GetFixtureList(); fa && fb; fa = fa->GetNext(), fb = fb->GetNext()) {
        // The box Box2D keeps of the shape itself (its broad-phase box may be fatter).
        const b2AABB& ba = fa->GetAABB(0);
        const b2AABB& bb = fb->GetAABB(0);
        EXPECT_EQ(ba.lowerBound.x, bb.lowerBound.x);
        EXPECT_EQ(ba.lowerBound.y, bb.lowerBound.y);
        EXPECT_EQ(ba.upperBound.x, bb.upperBound.x);
        EXPECT_EQ(ba.upperBound.y, bb.upperBound.y);
    }
}

// Small moves along a path, turns, a jump across the world and back, a placement where it already
// is, and a trigger whose centre of mass is off its origin: placement and contacts as Box2D's own.
TEST(BodyPlacement, TriggerBodiesPlacedOurWayMeetWhatBox2dWouldHaveThemMeet) {
    Twin box2d, ours;
    ASSERT_TRUE(OnlyTriggers(*ours.trigger));
    ASSERT_TRUE(OnlyTriggers(*ours.heavyTrigger));
    EXPECT_FALSE(OnlyTriggers(*ours.bodies[0]));
    EXPECT_FALSE(OnlyTriggers(*ours.bodies[1]));
    const float dt = 1.0f / 50;
    int begun = 0, ended = 0;
    for (int step = 0; step < 400; ++step) {
        const float t = static_cast<float>(step) * dt;
        b2Vec2 at(-8.0f + 0.08f * static_cast<float>(step % 200), 3.0f - 3.2f * std::fabs(std::sin(t * 1.3f)));
        float angle = 0.9f * t;
        if (step % 97 == 50) at = {20, 20};  // far off, then straight onto a circle: a pair found at once
        if (step % 97 == 51) at = box2d.bodies[1 + (step / 97) % 4]->GetPosition();
        if (step % 60 == 30) at = box2d.trigger->GetPosition(), angle = box2d.trigger->GetAngle();  // where it is
        const b2Vec2 heavyAt(8.0f - 0.05f * static_cast<float>(step % 300), -0.2f + 0.3f * std::cos(t * 2));
        box2d.trigger->SetTransform(at, angle);
        box2d.heavyTrigger->SetTransform(heavyAt, -angle);
        PlaceTriggerBody(ours.world, *ours.trigger, at, angle);
        PlaceTriggerBody(ours.world, *ours.heavyTrigger, heavyAt, -angle);
        // As the world wakes what it placed: a sleeping pair is not looked at.
        for (Twin* w : {&box2d, &ours}) w->trigger->SetAwake(true), w->heavyTrigger->SetAwake(true);
        ExpectSamePlacement(*box2d.trigger, *ours.trigger);
        ExpectSamePlacement(*box2d.heavyTrigger, *ours.heavyTrigger);
        for (Twin* w : {&box2d, &ours}) {
            w->events.begun.clear(), w->events.ended.clear();
            w->world.Step(dt, 8, 3);
            w->events.Sort();
        }
        ASSERT_EQ(box2d.events.begun, ours.events.begun) << "step " << step;
        ASSERT_EQ(box2d.events.ended, ours.events.ended) << "step " << step;
        begun += static_cast<int>(ours.events.begun.size());
        ended += static_cast<int>(ours.events.ended.size());
        for (std::size_t i = 0; i < ours.bodies.size(); ++i) ExpectSamePlacement(*box2d.bodies[i], *ours.bodies[i]);
        if (HasFailure()) FAIL() << "step " << step;
    }
    // The path crosses the static trigger, the circles and the ground, and leaves them.
    EXPECT_GT(begun, 10);
    EXPECT_GT(ended, 10);
}

}  // namespace
