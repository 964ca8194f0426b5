// The background clouds on the game scene: the drift direction from the number in the name, the
// drift in scaled time, and the wrap at the edge strips with a pooled clone sliding out.
#include <cmath>
#include <string>
#include <vector>

#include "GameSceneFixture.h"
#include "engine/core/SceneObject.h"
#include "engine/routine/Time.h"
#include "game/core/StoredComponents_.h"
#include "game/enemies/ObjectPooler_.h"
#include "game/ui/CloudController_.h"
#include "game/ui/CloudTeleporter_.h"
#include "game/ui/Clouds2_.h"

namespace {

using nlohmann::json;
using S = StoredComponents_;

// The name matters twice: its number decides the drift direction, and the whole name is also the
// key of the pool that ClonesOut looks up.
json Cloud(const std::string& name, float x, bool withTeleporter = true) {
    json c = {{"name", name}, {"tag", "Cloud"}, {"position", {x, 2.5, 15}},
              {"components", {{{"kind", "RigidBody2D"}, {"bodyType", "Kinematic"}}}}};
    if (withTeleporter) {
        json collider = {{"kind", "CircleCollider2D"}, {"radius", 0.2}, {"isTrigger", true}};
        // The explicit json::array keeps the one collider wrapped in an array. Plain braces around
        // a single json value may copy that value instead, depending on the compiler.
        json teleporter = {{"name", "Teleporter"}, {"components", json::array({collider})}};
        c["children"] = json::array({teleporter});
    }
    return c;
}

// The trigger is 1 wide, so a strip centred at 9.6 reaches from 9.1 to 10.1, and its inner face is
// what an outward cloud meets first.
json Edge(const char* name, float x) {
    return {{"name", name}, {"tag", "Barrier"}, {"position", {x, 3, 0}},
            {"components", {{{"kind", "BoxCollider2D"}, {"size", {1, 26}}, {"isTrigger", true}}}}};
}

class Clouds : public GameSceneFixture {
protected:
    // The clouds go first: the controller equips what exists when the registry is created.
    void LaunchWith(std::vector<json> clouds) {
        json& objects = scene["objects"];
        objects.insert(objects.begin(), Edge("RightEdge", 9.6f));
        objects.insert(objects.begin(), Edge("LeftEdge", -9.6f));
        // Inserting at the front reverses the order: the last cloud of the list comes first, and
        // the clouds end up before both edges. The list was taken by value, so its elements can be
        // moved out.
        for (json& c : clouds) objects.insert(objects.begin(), std::move(c));
        PlayerPastFirstLaunch();
        Launch();
    }
    // Null means that either the object or its Clouds2_ component is missing.
    Clouds2_* CloudNamed(const std::string& name) const {
        engine::SceneObject* o = Find(name);
        return o ? o->GetComponent<Clouds2_>() : nullptr;
    }
    float X(const Clouds2_* c) const { return c->transform().position().x; }
    // The pooled copies of that pool that are out.
    std::vector<engine::SceneObject*> ClonesOut(const char* pool) const {
        std::vector<engine::SceneObject*> out;
        // A pool that does not exist gives an empty list, the same as a pool with no copy out.
        // Using find avoids the exception that at would throw.
        const auto it = S::ObjectPooler_->poolDictionary_.find(pool);
        if (it == S::ObjectPooler_->poolDictionary_.end()) return out;
        for (engine::SceneObject* o : it->second) {
            if (o->activeSelf()) out.push_back(o);
        }
        return out;
    }
};

TEST_F(Clouds, EvenNumbersDriftRightOddLeftAtTheirOwnSpeedInScaledTime) {
    // Cloud10 shows that the whole number counts, as its first digit alone would be odd. Cloud7
    // has no teleporter and must drift all the same. Starting at 0 keeps them far from the strips.
    LaunchWith({Cloud("Cloud2", 0), Cloud("Cloud3", 0), Cloud("Cloud10", 0), Cloud("Cloud7", 0, false)});
    Frames(1);
    const struct {
        const char* name;
        bool right;
    } cases[] = {{"Cloud2", true}, {"Cloud3", false}, {"Cloud10", true}, {"Cloud7", false}};
    std::vector<float> before;
    for (const auto& c : cases) {
        Clouds2_* cloud = CloudNamed(c.name);
        ASSERT_NE(cloud, nullptr) << c.name;
        EXPECT_EQ(cloud->GetDirection_(), c.right) << c.name;
        EXPECT_GE(cloud->GetMovementSpeed_(), 0.5f) << c.name;
        EXPECT_LE(cloud->GetMovementSpeed_(), 1.0f) << c.name;
        before.push_back(X(cloud));
    }
    EXPECT_EQ(S::CloudControllerScript_->clouds_.size(), 4u);
    EXPECT_NE(CloudNamed("Cloud2")->_cloudTeleporter_, nullptr);
    EXPECT_EQ(CloudNamed("Cloud7")->_cloudTeleporter_, nullptr);

    // Sixty frames are one second, so the distance moved equals the speed, with the sign giving
    // the direction.
    Frames(60);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        Clouds2_* cloud = CloudNamed(cases[i].name);
        const float moved = X(cloud) - before[i];
        EXPECT_NEAR(moved, (cases[i].right ? 1 : -1) * cloud->GetMovementSpeed_(), 1e-3f) << cases[i].name;
    }

    // The round's pause stops them with everything else.
    engine::Time::SetTimeScale(0);
    // The position is taken after the time scale is set to 0, so any later movement would come
    // from unscaled time.
    const float still = X(CloudNamed("Cloud2"));
    Frames(30);
    EXPECT_FLOAT_EQ(X(CloudNamed("Cloud2")), still);
}

TEST_F(Clouds, AtTheOutwardEdgeTheCloudJumpsAStripAndAClonePicksUpWhereItWas) {
    LaunchWith({Cloud("Cloud3", -8.5f), Cloud("Cloud2", 8.5f)});
    const struct {
        const char* name;
        float jump;
        // The jump goes against the drift: the cloud leaving on the left moves one width to the
        // right, and the other one width to the left.
        bool right;
    } cases[] = {{"Cloud3", S::BackGroundWidth_, false}, {"Cloud2", -S::BackGroundWidth_, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Clouds2_* cloud = CloudNamed(c.name);
        ASSERT_NE(cloud, nullptr);
        EXPECT_TRUE(ClonesOut(c.name).empty());
    }
    std::vector<float> last = {X(CloudNamed("Cloud3")), X(CloudNamed("Cloud2"))};
    // NAN marks a cloud that has not wrapped yet. It has to be tested with isnan, because NAN
    // compares unequal even to itself.
    std::vector<float> jumpedFrom = {NAN, NAN};
    // At the slowest speed of 0.5, two seconds cover 1 unit, which takes a cloud from 8.5 to 9.5,
    // well into the strip.
    for (int frame = 0; frame < 120; ++frame) {
        Frames(1);
        for (std::size_t i = 0; i < 2; ++i) {
            const float x = X(CloudNamed(cases[i].name));
            // Drift is at most 1 / 60 of a unit per frame, so a change above 5 can only be a wrap.
            if (std::abs(x - last[i]) > 5) {
                EXPECT_TRUE(std::isnan(jumpedFrom[i])) << cases[i].name << " wrapped twice";
                EXPECT_NEAR(x - last[i], cases[i].jump, 0.05f) << cases[i].name;
                // This keeps the last position before the jump, since x is already on the other
                // side.
                jumpedFrom[i] = last[i];
            }
            last[i] = x;
        }
    }
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_FALSE(std::isnan(jumpedFrom[i])) << "never wrapped";
        // The jump came at the strip, not before it.
        EXPECT_GT(std::abs(jumpedFrom[i]), 8.5f);
        // The strip's centre is the outer limit: a cloud has to wrap before its own centre gets
        // that far.
        EXPECT_LT(std::abs(jumpedFrom[i]), 9.6f);
        const Clouds2_* cloud = CloudNamed(cases[i].name);
        const auto clones = ClonesOut(cases[i].name);
        ASSERT_EQ(clones.size(), 1u);
        const Clouds2_* clone = clones.front()->GetComponent<Clouds2_>();
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(clone->GetDirection_(), cases[i].right);
        EXPECT_FLOAT_EQ(clone->GetMovementSpeed_(), cloud->GetMovementSpeed_());
        // Cloud and clone move in step, one strip apart: the same picture over both edges.
        EXPECT_NEAR(X(clone) - X(cloud), -cases[i].jump, 0.05f);
        EXPECT_FLOAT_EQ(clone->transform().position().y, cloud->transform().position().y);
    }
    // The gap is measured once and compared a second later, so even a small difference in speed
    // between cloud and clone would show.
    const float gap = X(ClonesOut("Cloud3").front()->GetComponent<Clouds2_>()) - X(CloudNamed("Cloud3"));
    Frames(60);
    EXPECT_NEAR(X(ClonesOut("Cloud3").front()->GetComponent<Clouds2_>()) - X(CloudNamed("Cloud3")), gap, 1e-3f);
}

TEST_F(Clouds, NoWrapWithoutAChildOrOnTheWayBackIn) {
    // Cloud5 has no teleporter and drifts left off the strip; Cloud4 starts inside the left strip
    // drifting right, back toward the centre.
    LaunchWith({Cloud("Cloud5", -8.5f, false), Cloud("Cloud4", -9.3f)});
    float last5 = X(CloudNamed("Cloud5"));
    float last4 = X(CloudNamed("Cloud4"));
    for (int frame = 0; frame < 180; ++frame) {
        Frames(1);
        const float x5 = X(CloudNamed("Cloud5"));
        const float x4 = X(CloudNamed("Cloud4"));
        // Cloud5 drifts left, so a wrap to the right would break this strict order in the very
        // frame it happened.
        ASSERT_LT(x5, last5) << "frame " << frame;
        ASSERT_GT(x4, last4) << "frame " << frame;
        // Cloud4 moves right anyway, so the order alone would miss a jump to the right. The limit
        // of 0.1 is far above one frame's drift and far below a wrap.
        ASSERT_LT(x4 - last4, 0.1f) << "frame " << frame;
        last5 = x5;
        last4 = x4;
    }
    // The centre has passed that of the strip at -9.6, so the cloud really met the edge and was
    // not turned back.
    EXPECT_LT(last5, -10);
    EXPECT_TRUE(ClonesOut("Cloud5").empty());
    EXPECT_TRUE(ClonesOut("Cloud4").empty());
}

}  // namespace
