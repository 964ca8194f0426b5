/*
 * Builds small headless worlds, runs them in fixed physics steps and compares what bodies,
 * colliders and contact callbacks report with values worked out by hand. The fixture's helpers
 * place an object, give it a body and then a shape; a contact log added to the object counts its
 * begin callbacks and also appends them to one list shared by the process. Physics settings are
 * reached through static calls, so they are reset around the tests. Changes made between steps are
 * mostly judged after the next step, and several tables are cumulative: a row starts from the
 * state the row before left.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <nlohmann/json.hpp>
#include <fstream>
#include <string>
#include <vector>

#include "engine/app/Headless.h"
#include "engine/app/StandardSystems.h"
#include "engine/core/Layers.h"
#include "engine/core/Template.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody2D.h"
#include "engine/routine/Time.h"

using namespace engine;

namespace {

// Every contact notice, in the order they arrived, as "receiver<-other".
std::vector<std::string>& Notices() {
    // Built on first use and shared by all logs in the process, so entries of different receivers
    // interleave in true arrival order. The fixture empties it before a test begins.
    static std::vector<std::string> n;
    return n;
}

// Listens on whatever object it is added to, counting trigger and solid contacts apart. Only begin
// callbacks are overridden, so an ended contact shows up just as a higher count when the pair
// touches again.
class ContactLog : public Component {
    ENGINE_COMPONENT(ContactLog)
public:
    int triggers = 0;
    int collisions = 0;
    Collision2D last;
    // Optional hook, run inside the callback, that lets a test change the world while notices are
    // still being delivered.
    std::function<void(ContactLog&)> onContact;

    void OnTriggerBegin(Collider2D& other) override {
        ++triggers;
        Record("T", other.object().name());
    }
    void OnCollisionBegin(const Collision2D& c) override {
        ++collisions;
        // Copied so that a test can read the contact points and velocities after the step that
        // delivered them.
        last = c;
        Record("C", c.object->name());
    }

private:
    // Appends the entry before calling the hook, so the hook can recognise its own notice as
    // Notices().back(). A trigger named T1 met by an object Bird gives Bird the entry "BirdT<-T1".
    void Record(const char* kind, const std::string& other) {
        Notices().push_back(object().name() + kind + "<-" + other);
        if (onContact) onContact(*this);
    }
};

// Gives a test a fresh run with a physics system in it and default settings. The run owns the
// system through the app; the physics member is only a borrowed pointer.
class PhysicsTest : public ::testing::Test {
protected:
    PhysicsTest() {
        Physics2D::ResetSettings();
        Notices().clear();
        physics = run.app().AddSystem(std::make_unique<PhysicsSystem>());
    }
    // Layer pairs a test chose to ignore would otherwise still be ignored in whichever test runs
    // next in this process.
    ~PhysicsTest() override { Physics2D::ResetSettings(); }

    // Frames of exactly one physics step each.
    void Steps(int n) { run.Step(n, Time::kFixedStep); }

    // The position is in world space even with a parent: a child asked for at (10, 0) under a
    // holder at (10, 0) stands at (10, 0), not at (20, 0).
    SceneObject* Object(const char* name, Vec2 at, Transform* parent = nullptr) {
        SceneObject* o = run.world().CreateObject(name, parent);
        o->transform().SetPosition(Vec3(at, 0));
        return o;
    }
    // Gravity is off unless a scale is passed, so a body stays where it was put and only the
    // motion a test asks for shows in its numbers.
    RigidBody2D* Body(SceneObject* o, BodyType type, float gravityScale = 0) {
        auto* rb = o->AddComponent<RigidBody2D>();
        rb->SetBodyType(type);
        rb->SetGravityScale(gravityScale);
        return rb;
    }
    // Hands back the concrete collider type, so callers can go straight on to SetRadius or
    // SetSize. The object must have its body, if it is to have one, by the time contacts are
    // stepped.
    template <class C>
    C* Shape(SceneObject* o, bool trigger) {
        auto* c = o->AddComponent<C>();
        c->SetTrigger(trigger);
        return c;
    }

    HeadlessRun run;
    PhysicsSystem* physics = nullptr;
};

// --- contacts ------------------------------------------------------------------------------------

enum class Kind { None, Static, Dynamic, Kinematic };

// One half of a pair. The defaults describe an enabled collider on layer 0 with a simulated body,
// so a row spells out only what differs. The last two fields have no effect with Kind::None, where
// there is no body to set them on.
struct Side {
    Kind body;
    bool trigger;
    int layer = 0;
    bool colliderEnabled = true;
    bool simulated = true;
    bool fullKinematic = false;
};

// A pair and its expected counts. Both sides must get the same number of notices, so a contact
// reported to one object only fails the row.
struct ContactCase {
    const char* name;
    Side a, b;
    int triggers;    // notices expected on each side
    int collisions;  // notices expected on each side
};

// Covers which pairings of body type, trigger flag, layer and enabled state report a contact at
// all. A trigger is reported even between bodies that are not dynamic, while two such solids stay
// silent unless full kinematic contacts are on.
TEST_F(PhysicsTest, ContactTable) {
    const ContactCase cases[] = {
        {"static trigger vs dynamic", {Kind::None, true}, {Kind::Dynamic, false}, 1, 0},
        {"dynamic trigger vs kinematic", {Kind::Dynamic, true}, {Kind::Kinematic, false}, 1, 0},
        {"static trigger vs kinematic", {Kind::None, true}, {Kind::Kinematic, false}, 1, 0},
        {"kinematic trigger vs static solid", {Kind::Kinematic, true}, {Kind::Static, false}, 1, 0},
        {"kinematic trigger vs kinematic", {Kind::Kinematic, true}, {Kind::Kinematic, false}, 1, 0},
        {"solid vs solid", {Kind::Static, false}, {Kind::Dynamic, false}, 0, 1},
        {"dynamic solid vs dynamic solid", {Kind::Dynamic, false}, {Kind::Dynamic, false}, 0, 1},
        {"kinematic solid vs static solid", {Kind::Kinematic, false}, {Kind::None, false}, 0, 0},
        {"full kinematic contacts", {Kind::Kinematic, false, 0, true, true, true}, {Kind::None, false}, 0, 1},
        {"disabled collider", {Kind::None, true, 0, false}, {Kind::Dynamic, false}, 0, 0},
        {"simulated off", {Kind::None, true}, {Kind::Dynamic, false, 0, true, false}, 0, 0},
        {"simulated off, kinematic", {Kind::None, true}, {Kind::Kinematic, false, 0, true, false}, 0, 0},
        {"layer matrix off", {Kind::None, true, 8}, {Kind::Dynamic, false, 9}, 0, 0},
        {"layer matrix off, kinematic", {Kind::None, true, 8}, {Kind::Kinematic, false, 9}, 0, 0},
    };
    // Only the two layer rows use layers 8 and 9, so the other rows are untouched by this.
    Physics2D::IgnoreLayerCollision(8, 9);
    float x = 0;
    struct Made {
        const ContactCase* c;
        ContactLog* a;
        ContactLog* b;
    };
    // All pairs share one world and one run. Their logs are gathered here and judged after the
    // stepping.
    std::vector<Made> made;
    for (const ContactCase& c : cases) {
        // Each pair overlaps from the start, far from the others.
        x += 10;
        auto make = [&](const Side& s, const char* name, Vec2 at) {
            SceneObject* o = Object(name, at);
            o->SetLayer(s.layer);
            // Kind::None leaves the collider without a body of its own, which makes it static.
            // Kind::Static gives it an explicit static body instead.
            if (s.body != Kind::None) {
                const BodyType t = s.body == Kind::Static    ? BodyType::Static
                                   : s.body == Kind::Dynamic ? BodyType::Dynamic
                                                             : BodyType::Kinematic;
                RigidBody2D* rb = Body(o, t);
                rb->SetSimulated(s.simulated);
                rb->SetFullKinematicContacts(s.fullKinematic);
            }
            auto* col = Shape<BoxCollider2D>(o, s.trigger);
            // Switched off before the first step, so the disabled row tests a collider that has
            // never been in a step, not one removed while touching.
            col->SetEnabled(s.colliderEnabled);
            return o->AddComponent<ContactLog>();
        };
        // Braced initialisers are evaluated left to right, so A is created before B. The stored
        // pointer to the row stays valid because the table outlives this vector.
        made.push_back({&c, make(c.a, "A", {x, 0}), make(c.b, "B", {x, 0.5f})});
    }
    // More than one step, so a notice repeated while an overlap lasts would push a count above the
    // expected 1.
    Steps(5);
    for (const Made& m : made) {
        SCOPED_TRACE(m.c->name);
        EXPECT_EQ(m.a->triggers, m.c->triggers);
        EXPECT_EQ(m.b->triggers, m.c->triggers);
        EXPECT_EQ(m.a->collisions, m.c->collisions);
        EXPECT_EQ(m.b->collisions, m.c->collisions);
    }
}

// The table of touching collider pairs against a plain map, through growth from a small table and
// removals that leave gaps in runs of keys sharing a home slot.
TEST(PairCounts, CountsEveryPairAsAMapDoes) {
    // Starts small, against up to 1600 different keys below, so the table has to grow many times
    // while holding live counts.
    physics_detail::PairCounts table(16);
    std::map<std::uint64_t, int> expected;
    // A fixed seed gives the same sequence on every run, so a failing index can be reproduced.
    std::mt19937 random(7);
    auto key = [&] {
        // lo lies in 1..40 and hi in lo+1..lo+40, so a key is never zero and its lower half is
        // always the larger number. The narrow range makes the same pair come up again and again,
        // which drives counts above 1.
        const std::uint64_t lo = 1 + random() % 40, hi = lo + 1 + random() % 40;
        return (lo << 32) | hi;
    };
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t k = key();
        if (random() % 2 == 0) {
            // Add returns the count after adding: 1 for a new pair, 2 for the second add of the
            // same one. ASSERT stops at the first mismatch, since later ones would only follow
            // from it.
            ASSERT_EQ(table.Add(k), ++expected[k]) << "add " << i;
        } else {
            // The key may not be in the table at all. The map ignores such a removal, so the table
            // must too, without going negative or disturbing a neighbour.
            table.Remove(k);
            // A pair whose count falls to zero is erased, so the map holds just the live pairs and
            // the final sweep can tell live from gone.
            if (auto it = expected.find(k); it != expected.end() && --it->second == 0) expected.erase(it);
        }
    }
    // There is no lookup here, so the stored count is read through one more Add: a pair held 3
    // times must answer 4.
    for (const auto& [k, count] : expected) EXPECT_EQ(table.Add(k), count + 1);
    // The sweep reaches one past the random range in both directions, so it also asks for pairs
    // that never existed. A pair that was fully removed must start again at 1; an entry left
    // behind would answer 2 or more.
    for (std::uint64_t lo = 1; lo <= 41; ++lo) {
        for (std::uint64_t hi = lo + 1; hi <= lo + 41; ++hi) {
            if (!expected.count((lo << 32) | hi)) {
                EXPECT_EQ(table.Add((lo << 32) | hi), 1);
            }
        }
    }
}

// The ground's top is at y = -1 + 0.5 = -0.5 and the egg's lowest point starts at -0.25, so the
// egg meets it after falling a quarter of a unit. The same collision is then read from both sides.
TEST_F(PhysicsTest, CollisionTellsEachSideAboutTheOther) {
    SceneObject* ground = Object("Ground", {0, -1});
    ground->SetTag("BarrierGround");
    Shape<BoxCollider2D>(ground, false)->SetSize({10, 1});
    auto* groundLog = ground->AddComponent<ContactLog>();
    SceneObject* egg = Object("Egg", {0, 0});
    RigidBody2D* rb = Body(egg, BodyType::Dynamic, 1);
    Shape<CircleCollider2D>(egg, false)->SetRadius(0.25f);
    auto* eggLog = egg->AddComponent<ContactLog>();
    rb->SetVelocity({0, -5});
    Steps(20);
    ASSERT_EQ(eggLog->collisions, 1);
    ASSERT_EQ(groundLog->collisions, 1);
    EXPECT_EQ(eggLog->last.object, ground);
    // The ground has a collider but no body, so the other side's body is null while its object is
    // still given.
    EXPECT_EQ(eggLog->last.rigidBody, nullptr);
    EXPECT_EQ(eggLog->last.ownRigidBody, rb);
    EXPECT_EQ(groundLog->last.rigidBody, rb);
    EXPECT_EQ(groundLog->last.object, egg);
    // Guards the reads of contacts[0] below.
    ASSERT_GE(eggLog->last.contactCount, 1);
    // The egg is pushed up, the ground down; the egg hit the ground moving down.
    EXPECT_NEAR(eggLog->last.contacts[0].normal.y, 1, 1e-3);
    EXPECT_NEAR(groundLog->last.contacts[0].normal.y, -1, 1e-3);
    // The velocity is that of the other side relative to the receiver: the ground stands still and
    // the egg moves down, so for the egg it points up.
    EXPECT_GT(eggLog->last.relativeVelocity.y, 0);
    EXPECT_NEAR(eggLog->last.contacts[0].point.y, -0.5f, 0.05f);
}

// A notice marks the start of a touch, not a step spent touching, whether the body is moved by its
// transform or by its velocity.
TEST_F(PhysicsTest, BeginsOncePerTouchAndAgainAfterLeaving) {
    SceneObject* strip = Object("Strip", {0, 0});
    Shape<BoxCollider2D>(strip, true);
    auto* stripLog = strip->AddComponent<ContactLog>();
    SceneObject* copy = Object("Copy", {-3, 0});
    RigidBody2D* rb = Body(copy, BodyType::Kinematic);
    Shape<CircleCollider2D>(copy, false)->SetRadius(0.2f);
    // Moved by its transform, like an arrow copy mirroring its arrow.
    for (float px : {-3.0f, 0.0f, 0.1f, 0.2f, 3.0f, 0.0f}) {
        copy->transform().SetPosition({px, 0, 0});
        Steps(1);
    }
    EXPECT_EQ(stripLog->triggers, 2);
    // Moved by its velocity.
    rb->SetVelocity({50, 0});
    Steps(10);
    EXPECT_EQ(stripLog->triggers, 2);
    // The same ten steps at the opposite speed bring it back to where it started, inside the
    // strip, for the third notice.
    rb->SetVelocity({-50, 0});
    Steps(10);
    EXPECT_EQ(stripLog->triggers, 3);
}

// The engine looks up contacts between non-dynamic bodies again only for what moved or changed;
// every way a pair can start or stop touching must still be seen, once.
TEST_F(PhysicsTest, KinematicContactsFollowEveryChangeOfEitherSide) {
    SceneObject* strip = Object("Strip", {0, 0});
    BoxCollider2D* stripBox = Shape<BoxCollider2D>(strip, true);
    auto* stripLog = strip->AddComponent<ContactLog>();
    SceneObject* arrow = Object("Arrow", {0, 0});
    RigidBody2D* rb = Body(arrow, BodyType::Kinematic);
    Shape<CircleCollider2D>(arrow, false)->SetRadius(0.2f);
    // Waits at x = 5, clear of the strip in all earlier rows, until the last one brings it in. Its
    // contact then adds to the same count although the arrow is still resting there.
    SceneObject* other = Object("Other", {5, 0});
    Body(other, BodyType::Kinematic);
    Shape<CircleCollider2D>(other, false)->SetRadius(0.2f);

    // The change is applied, one step is run, and the total is compared. Rows with an empty change
    // check that a resting pair is not reported again.
    struct Step {
        const char* what;
        std::function<void()> change;
        int stripTriggers;  // notices the strip has had so far
    };
    // Turning the touching body dynamic leaves the total at 4, and turning it back raises it to 5.
    // Layers work likewise: separating the pair adds nothing, and allowing it again counts as a
    // new touch without either object having moved.
    const Step steps[] = {
        {"resting inside: one notice", [] {}, 1},
        {"still resting", [] {}, 1},
        {"the static strip moves away", [&] { strip->transform().SetPosition({3, 0, 0}); }, 1},
        {"and back onto the resting body", [&] { strip->transform().SetPosition({0, 0, 0}); }, 2},
        {"a rebuilt shape touches anew", [&] { stripBox->SetSize({2, 2}); }, 3},
        {"taken out", [&] { arrow->SetActive(false); }, 3},
        {"and put back in place", [&] { arrow->SetActive(true); }, 4},
        {"turned dynamic: a contact of Box2D's own", [&] { rb->SetBodyType(BodyType::Dynamic); }, 4},
        {"kinematic again, still inside", [&] { rb->SetBodyType(BodyType::Kinematic); }, 5},
        {"to a layer the strip ignores", [&] { Physics2D::IgnoreLayerCollision(0, 9); arrow->SetLayer(9); }, 5},
        {"back to the strip's layer", [&] { arrow->SetLayer(0); }, 6},
        {"the matrix turns the pair off", [&] { Physics2D::IgnoreLayerCollision(0, 0); }, 6},
        {"and on again", [&] { Physics2D::IgnoreLayerCollision(0, 0, false); }, 7},
        {"a resting kinematic comes to it", [&] { other->transform().SetPosition({0.1f, 0, 0}); }, 8},
    };
    for (const Step& s : steps) {
        s.change();
        Steps(1);
        EXPECT_EQ(stripLog->triggers, s.stripTriggers) << s.what;
    }
    // Two kinematic solids touch only with full kinematic contacts, turned on while both rest.
    auto* otherLog = other->AddComponent<ContactLog>();
    EXPECT_EQ(otherLog->collisions, 0);
    other->GetComponent<RigidBody2D>()->SetFullKinematicContacts(true);
    Steps(1);
    EXPECT_EQ(otherLog->collisions, 1);
}

// A body put to sleep stays out of the solver while its transform is only written again where it
// already stands (an arrow's twin kept on its frozen primary every frame); a real move wakes it at
// the next step. Reading the body's placement in between tells the written one and wakes nothing.
TEST_F(PhysicsTest, RewritingWhereASleepingBodyStandsLeavesItAsleep) {
    // The placement is compared with the starting one, (1, 2) at 30 degrees: a difference of half
    // a unit or of one degree is already a move.
    struct Case {
        const char* what;
        BodyType type;
        Vec3 to;  // the transform written every frame
        float degrees;
        bool awake;
    };
    const Case cases[] = {
        {"kinematic, same place", BodyType::Kinematic, {1, 2, 0}, 30, false},
        {"dynamic, same place", BodyType::Dynamic, {1, 2, 0}, 30, false},
        {"kinematic, moved", BodyType::Kinematic, {1.5f, 2, 0}, 30, true},
        {"kinematic, turned", BodyType::Kinematic, {1, 2, 0}, 31, true},
    };
    for (const Case& c : cases) {
        SceneObject* o = Object(c.what, {1, 2});
        o->transform().SetEulerAngles({0, 0, 30});
        RigidBody2D* rb = Body(o, c.type);
        Shape<CircleCollider2D>(o, true)->SetRadius(0.1f);
        // The body has to be placed by a step before it is put to sleep; otherwise its first
        // placement could not be told apart from a later move.
        Steps(1);
        rb->Sleep();
        // Written repeatedly, since one harmless write would not show that a body can be kept in
        // place every frame. In the moved cases only the first write differs from where the body
        // stands.
        for (int i = 0; i < 3; ++i) {
            o->transform().SetPosition(c.to);
            o->transform().SetEulerAngles({0, 0, c.degrees});
            // Between the write and the step, a read must give the new placement while the body
            // still sleeps. Later passes cannot check this, as a moved body is awake by then.
            if (i == 0) {
                EXPECT_NEAR(rb->position().x, c.to.x, 1e-5f) << c.what;
                EXPECT_NEAR(rb->rotation(), c.degrees, 1e-3f) << c.what;
                EXPECT_FALSE(rb->IsAwake()) << c.what << ": woken by a read";
            }
            Steps(1);
        }
        EXPECT_EQ(rb->IsAwake(), c.awake) << c.what;
        EXPECT_NEAR(rb->position().x, c.to.x, 1e-5f) << c.what;
        EXPECT_NEAR(rb->rotation(), c.degrees, 1e-3f) << c.what;
        // The next case stands at the same spot, so this body is taken out of play first.
        o->SetActive(false);
    }
}

// A trigger with its shape off its centre (an arrow's tip) turned or moved between steps meets what
// the shape covers now, in that very step: turns that keep the tip near where it was, turns that
// swing it far, short moves and a jump across the sky, for a flying and for a kinematic body.
TEST_F(PhysicsTest, ATurnedOrMovedTriggerMeetsWhatItsShapeNowCovers) {
    // A row sets position and angle outright, so only the target's total depends on the rows
    // before it.
    struct Placement {
        const char* what;
        Vec2 at;
        float degrees;
        int targetTriggers;  // notices the target has had so far
    };
    // The tip is 1 unit from the centre, of radius 0.1; the target spans 0.9..1.1 by -0.1..0.1, so
    // the tip covers it from about -81 to -99 degrees.
    const Placement placements[] = {
        {"pointing up", {0, 0}, 0, 0},
        {"turned near, not touching", {0, 0}, -75, 0},
        {"a small turn onto it", {0, 0}, -82, 1},
        {"turned on, still on it", {0, 0}, -90, 1},
        {"swung away", {0, 0}, 0, 1},
        {"swung straight onto it", {0, 0}, -90, 2},
        {"moved off a little", {0, 0.25f}, -90, 2},
        {"and back a little", {0, 0.05f}, -90, 3},
        {"a jump across the sky", {19.2f, 0}, -90, 3},
        {"and back onto it", {0, 0}, -90, 4},
        {"turned past it", {0, 0}, -120, 4},
        {"and back the other way", {0, 0}, -95, 5},
    };
    // The two body types run the same rows because their contacts with a static target are found
    // differently: a dynamic body's by the solver, a kinematic one's by the engine's own lookup.
    for (BodyType type : {BodyType::Dynamic, BodyType::Kinematic}) {
        const char* kind = type == BodyType::Dynamic ? "dynamic" : "kinematic";
        SceneObject* target = Object("Target", {1, 0});
        Shape<BoxCollider2D>(target, false)->SetSize({0.2f, 0.2f});
        auto* log = target->AddComponent<ContactLog>();
        SceneObject* arrow = Object("Arrow", {0, 0});
        RigidBody2D* rb = Body(arrow, type);
        auto* tip = Shape<CircleCollider2D>(arrow, true);
        tip->SetRadius(0.1f);
        tip->SetOffset({0, 1});
        for (const Placement& p : placements) {
            // Through the body, as the arrow's arc does, and again through the transform.
            rb->SetPosition(p.at);
            rb->SetRotation(p.degrees);
            Steps(1);
            EXPECT_EQ(log->triggers, p.targetTriggers) << kind << ": " << p.what;
            EXPECT_NEAR(rb->rotation(), p.degrees, 1e-3f) << kind << ": " << p.what;
        }
        // The first row points the tip up again, off the target where the last row left it, so
        // this round adds the same number of notices as the first: 5 + 5 = 10.
        for (const Placement& p : placements) {
            arrow->transform().SetPosition(Vec3(p.at, 0));
            arrow->transform().SetEulerAngles({0, 0, p.degrees});
            Steps(1);
        }
        EXPECT_EQ(log->triggers, 2 * placements[std::size(placements) - 1].targetTriggers) << kind;
        // Both go, so the second body type starts with a new target whose count is zero and no
        // other arrow near it.
        run.world().Destroy(target);
        run.world().Destroy(arrow);
        Steps(1);
    }
}

// The bird rests inside the strip all along with no gravity, so the change of layer alone has to
// bring the contact up. Without refiltering, a pair rejected once would stay rejected.
TEST_F(PhysicsTest, MovingAnObjectToAnotherLayerRefiltersItsContacts) {
    Physics2D::IgnoreLayerCollision(0, 9);
    SceneObject* strip = Object("Strip", {0, 0});
    Shape<BoxCollider2D>(strip, true);
    auto* stripLog = strip->AddComponent<ContactLog>();
    SceneObject* bird = Object("Bird", {0, 0});
    bird->SetLayer(9);
    Body(bird, BodyType::Dynamic);
    Shape<CircleCollider2D>(bird, false)->SetRadius(0.2f);
    Steps(2);
    EXPECT_EQ(stripLog->triggers, 0);
    bird->SetLayer(0);
    Steps(2);
    EXPECT_EQ(stripLog->triggers, 1);
}

TEST_F(PhysicsTest, NoticesComeAfterTheStepInCreationOrderAndSkipWhatLeft) {
    // Three static triggers, made in this order, placed in another; the bird overlaps all three.
    SceneObject* t1 = Object("T1", {0, -0.2f});
    SceneObject* t2 = Object("T2", {0, 0.2f});
    SceneObject* t3 = Object("T3", {0, 0});
    // The colliders are made in the order T1, T2, T3 but lie at -0.2, 0.2 and 0, so delivery
    // sorted by position would give another order and fail.
    for (SceneObject* t : {t1, t2, t3}) Shape<BoxCollider2D>(t, true);
    SceneObject* bird = Object("Bird", {0, 0});
    Body(bird, BodyType::Dynamic);
    Shape<CircleCollider2D>(bird, false);
    auto* log = bird->AddComponent<ContactLog>();
    // Hitting T1 switches T2 off: its pair is dropped, T3 still arrives. Bodies may change here.
    log->onContact = [&](ContactLog& self) {
        // The log adds its entry before calling here, so the last entry names the current contact.
        // The check keeps the change from being made again for T3.
        if (Notices().back() == "BirdT<-T1") {
            t2->SetActive(false);
            self.object().GetComponent<RigidBody2D>()->SetVelocity({0, 3});
        }
    };
    Steps(1);
    // Only the bird carries a log, so the list has one entry per pair. T2 overlapped too, but it
    // was switched off before its turn.
    EXPECT_EQ(Notices(), (std::vector<std::string>{"BirdT<-T1", "BirdT<-T3"}));
    Steps(1);
    // With gravity off, the velocity set inside the callback must come through the next step
    // unchanged.
    EXPECT_NEAR(bird->GetComponent<RigidBody2D>()->velocity().y, 3, 1e-4);
}

// --- motion --------------------------------------------------------------------------------------

TEST_F(PhysicsTest, FallsUnderScaledGravity) {
    for (float scale : {1.0f, 0.4f}) {
        SCOPED_TRACE(scale);
        SceneObject* o = Object("Faller", {0, 0});
        RigidBody2D* rb = Body(o, BodyType::Dynamic, scale);
        Shape<CircleCollider2D>(o, false);
        const int n = 25;
        Steps(n);
        // Box2D's semi-implicit Euler: v_n = n g h, y_n = g h^2 n (n + 1) / 2.
        const float g = -9.81f * scale, h = Time::kFixedStep;
        EXPECT_NEAR(rb->velocity().y, g * h * n, 1e-4);
        EXPECT_NEAR(o->transform().position().y, g * h * h * n * (n + 1) / 2, 1e-4);
        EXPECT_NEAR(rb->position().y, o->transform().position().y, 1e-6);
        // The next faller starts at the same point, so the first is removed to keep the two from
        // touching.
        run.world().Destroy(o);
        Steps(1);
    }
}

// A jump must not be mistaken for motion: the body keeps the speed and angle it had, however far
// it is carried.
TEST_F(PhysicsTest, TeleportsKeepVelocityAndRotation) {
    SceneObject* o = Object("Bird", {-9.7f, 1});
    RigidBody2D* rb = Body(o, BodyType::Dynamic);
    Shape<CircleCollider2D>(o, false);
    rb->SetVelocity({-3, 2});
    rb->SetRotation(30);
    Steps(1);
    // Written to the body: the transform follows at once.
    rb->SetPosition({9.5f, 1});
    EXPECT_FLOAT_EQ(o->transform().position().x, 9.5f);
    Steps(1);
    // One step at -3 from the new place. If the jump of nearly 20 units had counted as movement,
    // the position would be far off.
    EXPECT_NEAR(o->transform().position().x, 9.5f - 3 * Time::kFixedStep, 1e-5);
    EXPECT_NEAR(rb->velocity().x, -3, 1e-5);
    EXPECT_NEAR(rb->rotation(), 30, 1e-4);
    EXPECT_NEAR(o->transform().eulerAngles().z, 30, 1e-3);
    // Written to the transform: the body follows before the next step.
    o->transform().SetPosition({0, 0, 4});
    EXPECT_NEAR(rb->position().x, 0, 1e-6);
    Steps(1);
    EXPECT_NEAR(o->transform().position().x, -3 * Time::kFixedStep, 1e-5);
    EXPECT_FLOAT_EQ(o->transform().position().z, 4);
    EXPECT_NEAR(rb->velocity().x, -3, 1e-5);
}

// A force acts through one step and is then spent, while an impulse changes the velocity at once.
TEST_F(PhysicsTest, OneStepForceAndImpulse) {
    SceneObject* o = Object("Arrow", {0, 0});
    RigidBody2D* rb = Body(o, BodyType::Dynamic);
    Shape<CircleCollider2D>(o, false);
    rb->SetMass(2);
    rb->AddForce({563, 0});
    // A frame without a physics step keeps the force for the next step.
    run.Step(1, 0.01f);
    EXPECT_FLOAT_EQ(rb->velocity().x, 0);
    run.Step(1, 0.01f);
    EXPECT_NEAR(rb->velocity().x, 563.0f / 2 * Time::kFixedStep, 1e-3);
    // Three more steps leave the speed as it was, so the force was dropped after use rather than
    // applied again.
    Steps(3);
    EXPECT_NEAR(rb->velocity().x, 563.0f / 2 * Time::kFixedStep, 1e-3);
    rb->AddForce({0, 10}, ForceMode2D::Impulse);
    // No step in between: 10 / 2 = 5 is there right after the call.
    EXPECT_NEAR(rb->velocity().y, 5, 1e-5);
    // Kinematic bodies take no force.
    rb->SetKinematic(true);
    // Clears the speed left from before, so any movement after the step could only have come from
    // the force.
    rb->SetVelocity({0, 0});
    rb->AddForce({100, 0});
    Steps(1);
    EXPECT_FLOAT_EQ(rb->velocity().x, 0);
}

TEST_F(PhysicsTest, RotationMoveEndsTheNextStepThereAndTurnsTheChildren) {
    SceneObject* bird = Object("Bird", {0, 0});
    RigidBody2D* rb = Body(bird, BodyType::Dynamic);
    Shape<CircleCollider2D>(bird, false);
    SceneObject* side = Object("Side", {1, 0}, &bird->transform());
    Shape<BoxCollider2D>(side, true)->SetSize({0.2f, 0.2f});
    // A spin that would carry the body past the target angle if it were added to the move. It must
    // take no part in that step and still be there afterwards.
    rb->SetAngularVelocity(10);
    rb->MoveRotation(-45);
    EXPECT_NEAR(rb->rotation(), 0, 1e-5);  // not before the step
    Steps(1);
    EXPECT_NEAR(rb->rotation(), -45, 1e-3);
    EXPECT_NEAR(rb->angularVelocity(), 10, 1e-3);
    // The transform gives angles from 0 to 360, so -45 reads as 315, while the body keeps the
    // sign.
    EXPECT_NEAR(bird->transform().eulerAngles().z, 315, 1e-2);
    // The child stood at (1, 0); turned by -45 degrees about its parent it comes to (cos 45, -sin
    // 45), about (0.71, -0.71).
    const Vec3 s = side->transform().position();
    EXPECT_NEAR(s.x, std::sqrt(0.5f), 1e-3);
    EXPECT_NEAR(s.y, -std::sqrt(0.5f), 1e-3);
    EXPECT_TRUE(side->GetComponent<BoxCollider2D>()->OverlapPoint({s.x, s.y}));
    // The position move, likewise.
    rb->MovePosition({2, 3});
    Steps(1);
    EXPECT_NEAR(rb->position().x, 2, 1e-4);
    EXPECT_NEAR(rb->position().y, 3, 1e-4);
    // One asked for while the body is away is made at the first step it is back for.
    rb->SetEnabled(false);
    rb->MovePosition({-1, 4});
    // These steps run without the body. The request must neither be carried out nor be forgotten
    // during them.
    Steps(2);
    rb->SetEnabled(true);
    Steps(1);
    EXPECT_NEAR(rb->position().x, -1, 1e-4);
    EXPECT_NEAR(rb->position().y, 4, 1e-4);
}

// --- attachment ----------------------------------------------------------------------------------

TEST_F(PhysicsTest, ChildCollidersBelongToTheParentBody) {
    SceneObject* bird = Object("Bird", {0, 5});
    RigidBody2D* rb = Body(bird, BodyType::Dynamic, 1);
    Shape<CircleCollider2D>(bird, false)->SetRadius(0.3f);
    auto* birdLog = bird->AddComponent<ContactLog>();
    SceneObject* right = Object("RightSide", {0.5f, 5}, &bird->transform());
    auto* trigger = Shape<BoxCollider2D>(right, true);
    trigger->SetSize({0.3f, 0.3f});
    auto* rightLog = right->AddComponent<ContactLog>();
    // Stands under the side trigger at x = 0.5. The bird's own circle reaches only to x = 0.3 and
    // the arrow starts at 0.4, so the two solids pass each other and the bird must count no
    // collision.
    SceneObject* arrow = Object("Arrow", {0.5f, 0});
    Shape<CircleCollider2D>(arrow, false)->SetRadius(0.1f);
    arrow->AddComponent<ContactLog>();

    // Checked before any step: attachment is settled as soon as the components exist.
    EXPECT_EQ(trigger->attachedRigidbody(), rb);
    EXPECT_EQ(rb->attachedColliders().size(), 2u);
    // Falls onto the arrow: the side trigger moved with the body and reports to both objects.
    Steps(60);
    EXPECT_EQ(rightLog->triggers, 1);
    EXPECT_EQ(birdLog->triggers, 1);
    EXPECT_EQ(birdLog->collisions, 0);
    EXPECT_NEAR(right->transform().position().x - bird->transform().position().x, 0.5f, 1e-4);
}

TEST_F(PhysicsTest, RemovingTheBodyHandsCollidersToTheParentOrMakesThemStatic) {
    SceneObject* bird = Object("Bird", {0, 0});
    RigidBody2D* birdBody = Body(bird, BodyType::Dynamic);
    Shape<CircleCollider2D>(bird, false);
    SceneObject* arrow = Object("Arrow", {3, 0});
    RigidBody2D* arrowBody = Body(arrow, BodyType::Dynamic);
    auto* arrowCollider = Shape<CircleCollider2D>(arrow, true);
    arrowCollider->SetRadius(0.1f);
    EXPECT_EQ(arrowCollider->attachedRigidbody(), arrowBody);

    // Sticks into the bird: child of the bird, its own body destroyed.
    arrow->transform().SetParent(&bird->transform());
    // Destroys just the component. The object and its collider live on, and the collider has to
    // find another body.
    run.world().Destroy(arrowBody);
    Steps(1);
    EXPECT_EQ(arrow->GetComponent<RigidBody2D>(), nullptr);
    EXPECT_EQ(arrowCollider->attachedRigidbody(), birdBody);
    birdBody->SetVelocity({1, 0});
    Steps(10);
    EXPECT_NEAR(arrow->transform().position().x, 3 + 10 * Time::kFixedStep, 1e-4);
    // After ten steps the centre is at 3 plus ten steps at speed 1, and the radius of 0.1 reaches
    // the tested point. This asks the shape itself, not only the transform.
    EXPECT_TRUE(arrowCollider->OverlapPoint({3.2f, 0}));

    // Out of the bird: static where it is.
    arrow->transform().SetParent(nullptr);
    Steps(1);
    EXPECT_EQ(arrowCollider->attachedRigidbody(), nullptr);
    EXPECT_TRUE(arrowCollider->IsTouchable());
    // A world query must find it as well, which shows the static shape was placed where the arrow
    // now is and not left where it was attached.
    EXPECT_EQ(Physics2D::OverlapPoint(Vec2(arrow->transform().position())), arrowCollider);
}

TEST_F(PhysicsTest, DeactivationTakesTheBodyOutAndActivationPutsItBackAtTheTransform) {
    SceneObject* zone = Object("Zone", {5, 0});
    Shape<BoxCollider2D>(zone, true)->SetSize({2, 2});
    auto* zoneLog = zone->AddComponent<ContactLog>();
    SceneObject* egg = Object("Egg", {0, 0});
    RigidBody2D* rb = Body(egg, BodyType::Dynamic, 1);
    Shape<CircleCollider2D>(egg, false);
    Steps(5);
    const Vec2 v = rb->velocity();
    egg->SetActive(false);
    // Takes effect at once, without a step. The zone has a collider but no body and does not count
    // here.
    EXPECT_EQ(physics->stats().bodies, 0u);
    // Moved into the zone while out of the world, so neither contacts nor queries may notice it
    // until it is active again.
    egg->transform().SetPosition({5, 0, 0});
    Steps(10);
    EXPECT_EQ(zoneLog->triggers, 0);
    EXPECT_EQ(Physics2D::OverlapPoint({5, 0}), zone->GetComponent<BoxCollider2D>());
    egg->SetActive(true);
    Steps(1);
    EXPECT_EQ(zoneLog->triggers, 1);
    EXPECT_NEAR(egg->transform().position().x, 5, 1e-5);
    // The speed from before the break is kept, and just one step of gravity is added. The ten
    // steps spent inactive add nothing.
    EXPECT_NEAR(rb->velocity().y, v.y - 9.81f * Time::kFixedStep, 1e-4);
}

TEST_F(PhysicsTest, ShapesFollowScaleMirrorAndOutline) {
    // A concave L: the notch is empty.
    SceneObject* l = Object("L", {0, 0});
    auto* poly = l->AddComponent<PolygonCollider2D>();
    // The corner at (1, 1) turns inwards, leaving the square from (1, 1) to (2, 2) empty. A convex
    // hull would cover part of it, so the shape has to be split into convex pieces.
    poly->SetPoints({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
    // A box stretched and mirrored, then rotated by its parent.
    SceneObject* holder = Object("Holder", {10, 0});
    holder->transform().SetEulerAngles({0, 0, 90});
    SceneObject* box = Object("Box", {10, 0}, &holder->transform());
    box->transform().SetLocalScale({-4, 1, 1});
    auto* b = box->AddComponent<BoxCollider2D>();
    // The scale of -4 turns the offset into -1, which the holder's quarter turn lays along world
    // y: the centre is at (10, -1). A box of unit width then spans y from -3 to 1; unmirrored it
    // would span -1 to 3, and both tests on y below would come out the other way.
    b->SetOffset({0.25f, 0});
    Steps(1);
    EXPECT_TRUE(poly->OverlapPoint({0.5f, 1.5f}));
    EXPECT_TRUE(poly->OverlapPoint({1.5f, 0.5f}));
    EXPECT_FALSE(poly->OverlapPoint({1.5f, 1.5f}));
    // Local x runs along world y after the turn; mirrored, the offset points down.
    EXPECT_TRUE(b->OverlapPoint({10, -2.9f}));
    EXPECT_FALSE(b->OverlapPoint({10, 2.0f}));
    EXPECT_FALSE(b->OverlapPoint({10.6f, 0}));
    // A degenerate shape takes part in nothing and breaks nothing.
    box->transform().SetLocalScale({0, 1, 1});
    Steps(1);
    EXPECT_FALSE(b->IsTouchable());
}

// A body's transform written by anyone: its shape follows a move and a turn as it is, and is
// made again for a new scale, a mirroring turn or a scaled parent.
TEST_F(PhysicsTest, ABodysShapeFollowsWhatItsTransformWrites) {
    SceneObject* holder = Object("Holder", {0, 0});
    holder->transform().SetLocalScale({3, 1, 1});
    SceneObject* o = Object("Body", {0, 0});
    Body(o, BodyType::Kinematic);
    auto* box = Shape<BoxCollider2D>(o, true);
    box->SetSize({0.2f, 0.2f});
    box->SetOffset({1, 0});
    // Rows build on one another. The second point lies where the shape would be if the write had
    // been ignored or only partly followed.
    struct Write {
        const char* what;
        std::function<void()> write;
        Vec2 in, out;  // a point the shape covers now, and one it covered before
    };
    Transform& t = o->transform();
    const Write writes[] = {
        {"as placed", [] {}, {1, 0}, {-1, 0}},
        {"moved", [&] { t.SetPosition({5, 0, 0}); }, {6, 0}, {1, 0}},
        {"turned", [&] { t.SetEulerAngles({0, 0, 90}); }, {5, 1}, {6, 0}},
        {"scaled", [&] { t.SetEulerAngles({0, 0, 0}); t.SetLocalScale({2, 1, 1}); }, {7, 0}, {6, 0}},
        {"mirrored by a turn", [&] { t.SetEulerAngles({0, 180, 0}); }, {3, 0}, {7, 0}},
        {"under a scaled parent", [&] {
             // Passing false keeps the local position of 5 rather than the world one. The parent's
             // scale of 3 takes it to 15 and the offset to 3, giving 18; a shape that missed the
             // scale would sit at 15 + 1 = 16.
             t.SetEulerAngles({0, 0, 0});
             t.SetLocalScale({1, 1, 1});
             t.SetParent(&holder->transform(), false);
         }, {18, 0}, {16, 0}},
        {"back at the root, moved", [&] {
             t.SetParent(nullptr);
             t.SetLocalScale({1, 1, 1});
             t.SetPosition({0, 0, 0});
         }, {1, 0}, {18, 0}},
    };
    for (const Write& w : writes) {
        w.write();
        Steps(1);
        EXPECT_TRUE(box->OverlapPoint(w.in)) << w.what;
        EXPECT_FALSE(box->OverlapPoint(w.out)) << w.what;
    }
}

// Loads bodies and colliders from JSON and asks them directly, with no step in between, so the
// values and shapes must be ready once the scene is built.
TEST_F(PhysicsTest, BodiesAndCollidersFromSceneFiles) {
    RegisterMediaKinds();
    const auto scene = nlohmann::json::parse(R"({"name": "T", "objects": [
        {"name": "Arrow", "position": [1, 2, 0], "components": [
            {"kind": "RigidBody2D", "bodyType": "Kinematic", "gravityScale": 0.4, "mass": 0.5, "sleeping": true},
            {"kind": "CircleCollider2D", "radius": 0.1, "isTrigger": true, "offset": [0, 0.5]}]},
        {"name": "Ground", "position": [0, -5, 0], "components": [
            {"kind": "BoxCollider2D", "size": [20, 1]},
            {"kind": "PolygonCollider2D", "enabled": false, "points": [[0, 0], [1, 0], [0, 1]]}]}]})");
    ASSERT_TRUE(scene_file::BuildScene(run.world(), scene));
    auto* rb = run.world().Find("Arrow")->GetComponent<RigidBody2D>();
    ASSERT_NE(rb, nullptr);
    EXPECT_TRUE(rb->isKinematic());
    EXPECT_FLOAT_EQ(rb->gravityScale(), 0.4f);
    EXPECT_FLOAT_EQ(rb->mass(), 0.5f);
    EXPECT_TRUE(rb->IsSleeping());
    auto* circle = run.world().Find("Arrow")->GetComponent<CircleCollider2D>();
    EXPECT_TRUE(circle->isTrigger());
    // The offset puts the centre at (1, 2.5), so with a radius of 0.1 the first point is inside
    // and the object's own position is not.
    EXPECT_TRUE(circle->OverlapPoint({1, 2.55f}));
    EXPECT_FALSE(circle->OverlapPoint({1, 2}));
    auto* ground = run.world().Find("Ground");
    // A 20 by 1 box centred at (0, -5) reaches to x = 10 and down to y = -5.5, so this point is
    // just inside its corner.
    EXPECT_TRUE(ground->GetComponent<BoxCollider2D>()->OverlapPoint({9.9f, -5.4f}));
    EXPECT_FALSE(ground->GetComponent<PolygonCollider2D>()->IsTouchable());
    nlohmann::json dump;
    rb->Dump(dump);
    EXPECT_EQ(dump["bodyType"], "Kinematic");
}

// --- settings ------------------------------------------------------------------------------------

TEST(PhysicsSettings, LayerMatrixAndGravityFromContent) {
    Physics2D::ResetSettings();
    Layers::ResetToDefaults();
    // The process id keeps test processes running at the same time out of each other's files.
    const auto root = std::filesystem::temp_directory_path() / ("flapstrike-physics-settings-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "Settings");
    {
        // The stream is a temporary, so it is closed and its text written out at the end of this
        // statement, before anything reads the file.
        std::ofstream(root / "Settings" / "Physics2D.json")
            << R"({"gravity": [0, -5], "layers": {"8": "Player", "9": "Arrow"}, "ignore": [["Arrow", "Arrow"], ["Player", 10]]})";
    }
    AppConfig config;
    config.assets = root;
    HeadlessRun run(config);
    run.app().AddSystem(std::make_unique<PhysicsSystem>());
    EXPECT_EQ(Layers::NameToLayer("Arrow"), 9);
    EXPECT_TRUE(Physics2D::GetIgnoreLayerCollision(9, 9));
    // The file names the pair as "Player" and 10; asking for it as (10, 8) shows that names and
    // numbers can be mixed and that the order of the two layers does not matter.
    EXPECT_TRUE(Physics2D::GetIgnoreLayerCollision(10, 8));
    // A pair the file does not list still collides, even though both layers appear in other pairs.
    EXPECT_FALSE(Physics2D::GetIgnoreLayerCollision(8, 9));
    EXPECT_FLOAT_EQ(Physics2D::gravity().y, -5);

    // A bad file changes nothing and says why.
    std::string error;
    // In turn: a layer name that was not defined, a gravity that is not a pair, a layer number out
    // of range, and text that is not valid JSON.
    for (const char* bad : {R"({"ignore": [["Arrow", "Nowhere"]]})", R"({"gravity": 3})", R"({"layers": {"40": "X"}})", "[1"}) {
        EXPECT_FALSE(Physics2D::ApplySettings(bad, error)) << bad;
        EXPECT_FALSE(error.empty());
    }
    // The values from the good file must still hold after all the rejected ones.
    EXPECT_TRUE(Physics2D::GetIgnoreLayerCollision(9, 9));
    EXPECT_FLOAT_EQ(Physics2D::gravity().y, -5);
    // Settings and layer names outlive this run, so both go back to their defaults for the tests
    // that follow.
    Physics2D::ResetSettings();
    Layers::ResetToDefaults();
    std::filesystem::remove_all(root);
}

}  // namespace
