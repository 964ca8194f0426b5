/*
 * Checks the rotation helpers and the Transform hierarchy: angle conversion, world and local
 * placement, reparenting, child lookup and turns about z. Transform tests build small object trees
 * in the world of a headless run, while the Euler tests need only the math functions. Expected
 * values are worked out by hand in degrees and compared within a small tolerance. The last test
 * instead demands exact equality between two ways of writing the same turn.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "engine/app/Headless.h"
#include "engine/core/World.h"

using namespace engine;

namespace {
// Compares each component on its own, with an absolute tolerance. A failure is reported at the
// lines in here, not at the caller's.
void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

// Whole turns are added or taken away until the angle fits: -90 + 360 = 270, 450 - 360 = 90,
// -720.5 + 1080 = 359.5.
TEST(Euler, ZIsReportedInZeroTo360) {
    struct Case {
        float in, out;
    } cases[] = {{0, 0}, {90, 90}, {-90, 270}, {360, 0}, {450, 90}, {-720.5f, 359.5f}, {179.9f, 179.9f}};
    for (const auto& c : cases) {
        const Vec3 e = EulerFromQuat(QuatFromEuler({0, 0, c.in}));
        EXPECT_NEAR(e.z, c.out, 1e-3f) << "in " << c.in;
        // The range is half-open, so 360 has to read as 0. These two checks also catch a tiny
        // negative angle, which the tolerance above would let through.
        EXPECT_GE(e.z, 0.0f);
        EXPECT_LT(e.z, 360.0f);
    }
}

TEST(Euler, RoundTripsAwayFromGimbalLock) {
    const Vec3 cases[] = {{10, 20, 30}, {0, 180, 0}, {45, 0, 300}, {300, 100, 5}};
    for (const Vec3& e : cases) {
        const Quat q = QuatFromEuler(e);
        // Goes back to a quaternion instead of comparing angles, because different Euler triples
        // can describe the same rotation.
        const Quat back = QuatFromEuler(EulerFromQuat(q));
        // q and -q are the same rotation, so a dot product of -1 counts as a match too.
        EXPECT_NEAR(std::abs(glm::dot(q, back)), 1.0f, 1e-4f);
    }
}

TEST(Euler, Rotation180x0x180MirrorsHorizontally) {
    // Half turns about x and z together equal a half turn about y: x flips, y stays.
    const Quat q = QuatFromEuler({180, 0, 180});
    ExpectNear(q * Vec3(1, 0, 0), {-1, 0, 0});
    ExpectNear(q * Vec3(0, 1, 0), {0, 1, 0});
}

TEST(Transform, WorldAndLocalRoundTrip) {
    HeadlessRun run;
    World& w = run.world();
    SceneObject* parent = w.CreateObject("Parent");
    parent->transform().SetLocalPosition({2, 3, 0});
    parent->transform().SetLocalEulerAngles({0, 0, 90});
    parent->transform().SetLocalScale({2, 2, 1});
    SceneObject* child = w.CreateObject("Child", &parent->transform());
    child->transform().SetLocalPosition({1, 0, 0});
    // One unit along the parent's x, scaled by 2 and turned 90 degrees: two units up.
    ExpectNear(child->transform().position(), {2, 5, 0});
    // Takes a world position, so the parent's placement has to be undone to store it. The offset
    // from the parent is (-3, -2, 5); turned back 90 degrees it is (-2, 3, 5), and halved in x and
    // y it gives a local position of (-1, 1.5, 5).
    child->transform().SetPosition({-1, 1, 5});
    ExpectNear(child->transform().position(), {-1, 1, 5});
    ExpectNear(parent->transform().InverseTransformPoint(parent->transform().TransformPoint({0.3f, -0.7f, 1})),
               {0.3f, -0.7f, 1});
    // The child has no turn of its own, so its world angle is the parent's 90 degrees, which
    // swings its up axis from +y to -x.
    EXPECT_NEAR(child->transform().eulerAngles().z, 90.0f, 1e-3f);
    ExpectNear(child->transform().up(), {-1, 0, 0});
}

TEST(Transform, ReparentingKeepsWorldPlacementUnlessAsked) {
    HeadlessRun run;
    World& w = run.world();
    SceneObject* a = w.CreateObject("A");
    a->transform().SetLocalPosition({5, 0, 0});
    a->transform().SetLocalEulerAngles({0, 0, 45});
    SceneObject* b = w.CreateObject("B");
    b->transform().SetLocalPosition({1, 1, 0});
    b->transform().SetLocalEulerAngles({0, 0, 10});

    b->transform().SetParent(&a->transform());
    ExpectNear(b->transform().position(), {1, 1, 0});
    EXPECT_NEAR(b->transform().eulerAngles().z, 10.0f, 1e-3f);
    // The world angle stays at 10 under a parent turned by 45, so the local one is 10 - 45 = -35,
    // reported as 325.
    EXPECT_NEAR(b->transform().localEulerAngles().z, 325.0f, 1e-3f);

    // Letting go keeps the world placement as well, so the round trip ends where it began.
    b->transform().DetachFromParent();
    EXPECT_EQ(b->transform().parent(), nullptr);
    ExpectNear(b->transform().position(), {1, 1, 0});

    // With false the local numbers are kept and the object moves in the world: (1, 1) turned by 45
    // degrees is about (0, 1.41), which puts it near (5, 1.41).
    b->transform().SetParent(&a->transform(), false);
    ExpectNear(b->transform().localPosition(), {1, 1, 0});
    EXPECT_NE(b->transform().position().x, 1.0f);
}

TEST(Transform, ChildrenByIndexNameAndPath) {
    HeadlessRun run;
    World& w = run.world();
    SceneObject* root = w.CreateObject("Canvas");
    SceneObject* panel = w.CreateObject("Panel", &root->transform());
    SceneObject* scroll = w.CreateObject("ScrollPanel", &panel->transform());
    SceneObject* second = w.CreateObject("Second", &root->transform());
    EXPECT_EQ(root->transform().GetChild(0), &panel->transform());
    EXPECT_EQ(root->transform().GetChild(1), &second->transform());
    // An index past the last child gives null.
    EXPECT_EQ(root->transform().GetChild(2), nullptr);
    // A slash goes down one level; each part of the path is matched against direct children only.
    EXPECT_EQ(root->transform().Find("Panel/ScrollPanel"), &scroll->transform());
    EXPECT_EQ(root->transform().Find("ScrollPanel"), nullptr);  // not a direct child
    EXPECT_EQ(root->transform().Find("Panel/Missing"), nullptr);
    // Moves the last child to the front, which pushes Panel to index 1.
    second->transform().SetSiblingIndex(0);
    EXPECT_EQ(root->transform().GetChild(0), &second->transform());
}

TEST(Transform, TranslateFollowsOwnAxesAndRotateZTurnsCounterclockwise) {
    HeadlessRun run;
    SceneObject* o = run.world().CreateObject("O");
    o->transform().RotateZ(90);
    // After the quarter turn the object's own x axis points up in the world, so one unit along it
    // raises y.
    o->transform().Translate({1, 0, 0});
    ExpectNear(o->transform().position(), {0, 1, 0});
    // Turns add up: 90 - 180 = -90, reported as 270.
    o->transform().RotateZ(-180);
    EXPECT_NEAR(o->transform().eulerAngles().z, 270.0f, 1e-3f);
}

// A turn written by its angle reads, by every way in, as the quaternion SetLocalRotation stores, bit
// for bit: bodies write their turns this way each physics step, and replays depend on every bit.
TEST(Transform, ATurnWrittenByItsAngleReadsAsTheQuaternion) {
    HeadlessRun run;
    World& w = run.world();
    // Exact comparison on purpose: a tolerance would hide the last-bit differences this test looks
    // for.
    auto same = [](const Quat& a, const Quat& b) { return a.w == b.w && a.x == b.x && a.y == b.y && a.z == b.z; };
    auto sameV = [](const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    using Read = std::function<void(Transform&, Transform&)>;  // the transform, its child
    // Each entry is one way to be the first to use a freshly written turn, directly or through the
    // child. The last two also change something, which is fine because both sides get the same
    // change.
    const std::pair<const char*, Read> reads[] = {
        {"localRotation", [](Transform& t, Transform&) { (void)t.localRotation(); }},
        {"rotation", [](Transform& t, Transform&) { (void)t.rotation(); }},
        {"eulerAngles", [](Transform& t, Transform&) { (void)t.eulerAngles(); }},
        {"TransformPoint",
         [](Transform& t, Transform&) {
             (void)t.TransformPoint({1, 2, 0});
         }},
        {"a child's position", [](Transform&, Transform& c) { (void)c.position(); }},
        {"RotateZ", [](Transform& t, Transform&) { t.RotateZ(3); }},
        {"a child let go", [](Transform&, Transform& c) { c.SetParent(nullptr); }},
    };
    // Covers no turn, an ordinary angle, several negative turns, almost a full turn and an angle
    // close to zero.
    for (const float degrees : {0.0f, 37.25f, -1234.5f, 359.99f, 1e-7f}) {
        for (const auto& [name, read] : reads) {
            // New objects for every pairing, so no earlier read can have touched the turn under
            // test. They stay in the world until the run ends; the repeated names do no harm,
            // since nothing here is looked up by name.
            SceneObject* byAngle = w.CreateObject("ByAngle");
            SceneObject* byQuat = w.CreateObject("ByQuat");
            SceneObject* childA = w.CreateObject("ChildA", &byAngle->transform());
            SceneObject* childQ = w.CreateObject("ChildQ", &byQuat->transform());
            // The offset makes the child's world position depend on the parent's turn; at the
            // origin, a wrong turn would go unnoticed there.
            for (Transform* c : {&childA->transform(), &childQ->transform()}) c->SetLocalPosition({0.5f, -2, 0});
            const unsigned long long before = byAngle->transform().version();
            byAngle->transform().SetLocalRotationZ(degrees);
            byQuat->transform().SetLocalRotation(QuatFromZ(degrees));
            // Writing by angle must raise the version even for 0 degrees, where the rotation
            // itself does not change.
            EXPECT_GT(byAngle->transform().version(), before);
            // Checked before the read, because it describes the transform as the angle write left
            // it.
            EXPECT_TRUE(byAngle->transform().LocalTurnAboutZOnly());
            read(byAngle->transform(), childA->transform());
            read(byQuat->transform(), childQ->transform());
            EXPECT_TRUE(same(byAngle->transform().localRotation(), byQuat->transform().localRotation()))
                << name << " " << degrees;
            // The child is compared too, since it gets its placement from the parent's turn, or,
            // once let go, from the placement it kept.
            EXPECT_TRUE(sameV(childA->transform().position(), childQ->transform().position()))
                << name << " " << degrees;
            EXPECT_TRUE(same(childA->transform().rotation(), childQ->transform().rotation())) << name << " " << degrees;
        }
    }
}
