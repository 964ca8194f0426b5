// The engine's own trigonometry, which the game and the physics library use on every build: the
// value nearest the true one (checked against the C library's double-precision functions), the
// special cases the C functions have, and the physics library really calling it.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>

#include "engine/base/Trig.h"

namespace {

using engine::trig::Asin;
using engine::trig::Atan2;
using engine::trig::Cos;
using engine::trig::Exp;
using engine::trig::Pow;
using engine::trig::Sin;

std::uint32_t Bits(float f) {
    std::uint32_t b = 0;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// Sweeps of arguments the game meets (angles of a few turns, both signs, tiny and whole ones),
// each result compared bit for bit with the double-precision result rounded to float.
TEST(Trig, EveryResultIsTheNearestFloat) {
    struct Case {
        const char* name;
        std::function<float(float)> ours;
        std::function<double(double)> exact;
        float from, to, step;
    };
    const Case cases[] = {
        {"sin", [](float x) { return Sin(x); }, [](double x) { return std::sin(x); }, -40.0f, 40.0f, 0.00731f},
        {"cos", [](float x) { return Cos(x); }, [](double x) { return std::cos(x); }, -40.0f, 40.0f, 0.00731f},
        {"atan2(x, 0.7)", [](float x) { return Atan2(x, 0.7f); }, [](double x) { return std::atan2(x, double(0.7f)); }, -30.0f, 30.0f, 0.00513f},
        {"atan2(0.3, x)", [](float x) { return Atan2(0.3f, x); }, [](double x) { return std::atan2(double(0.3f), x); }, -30.0f, 30.0f, 0.00513f},
        {"asin", [](float x) { return Asin(x); }, [](double x) { return std::asin(x); }, -1.0f, 1.0f, 0.000317f},
        {"exp", [](float x) { return Exp(x); }, [](double x) { return std::exp(x); }, -80.0f, 80.0f, 0.0137f},
        {"pow(x, 0.37)", [](float x) { return Pow(x, 0.37f); }, [](double x) { return std::pow(x, double(0.37f)); }, 0.001f, 50.0f, 0.0041f},
        {"pow(0.95, x)", [](float x) { return Pow(0.95f, x); }, [](double x) { return std::pow(double(0.95f), x); }, -60.0f, 60.0f, 0.0117f},
    };
    for (const Case& c : cases) {
        int wrong = 0;
        for (float x = c.from; x <= c.to; x += c.step) {
            const float expected = static_cast<float>(c.exact(x));
            if (Bits(c.ours(x)) != Bits(expected) && ++wrong <= 3) {
                ADD_FAILURE() << c.name << "(" << x << ") = " << c.ours(x) << ", the nearest float is " << expected;
            }
        }
        EXPECT_EQ(wrong, 0) << c.name;
    }
}

TEST(Trig, SpecialCasesAsTheCFunctions) {
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(Bits(Sin(0.0f)), Bits(0.0f));
    EXPECT_EQ(Bits(Sin(-0.0f)), Bits(-0.0f));
    EXPECT_EQ(Cos(0.0f), 1.0f);
    EXPECT_TRUE(std::isnan(Sin(inf)));
    EXPECT_TRUE(std::isnan(Cos(std::nanf(""))));
    EXPECT_EQ(Atan2(0.0f, -1.0f), static_cast<float>(M_PI));
    EXPECT_EQ(Atan2(-0.0f, -1.0f), -static_cast<float>(M_PI));
    EXPECT_EQ(Bits(Atan2(-0.0f, 1.0f)), Bits(-0.0f));
    EXPECT_EQ(Atan2(1.0f, 0.0f), static_cast<float>(M_PI / 2));
    EXPECT_EQ(Atan2(-2.0f, 0.0f), -static_cast<float>(M_PI / 2));
    EXPECT_EQ(Atan2(inf, inf), static_cast<float>(M_PI / 4));
    EXPECT_EQ(Atan2(1.0f, -inf), static_cast<float>(M_PI));
    EXPECT_TRUE(std::isnan(Asin(1.5f)));
    EXPECT_EQ(Asin(1.0f), static_cast<float>(M_PI / 2));
    EXPECT_EQ(Exp(0.0f), 1.0f);
    EXPECT_EQ(Exp(-200.0f), 0.0f);
    EXPECT_EQ(Exp(200.0f), inf);
    EXPECT_EQ(Pow(2.0f, 10.0f), 1024.0f);
    EXPECT_EQ(Pow(-2.0f, 3.0f), -8.0f);
    EXPECT_EQ(Pow(-2.0f, 2.0f), 4.0f);
    EXPECT_TRUE(std::isnan(Pow(-2.0f, 0.5f)));
    EXPECT_EQ(Pow(0.0f, 3.0f), 0.0f);
    EXPECT_EQ(Pow(7.0f, 0.0f), 1.0f);
    // Far-off angles still land on a sine (of the angle reduced by whole turns).
    EXPECT_LE(std::fabs(Sin(3.0e6f)), 1.0f);
}

// A sine and a cosine are worked out together and the second handed out by the next call: calls in
// any order, each angle's twin asked for or not, answer for their own angle only.
TEST(Trig, SinesAndCosinesAskedInAnyOrderAnswerForTheirOwnAngle) {
    const float angles[] = {0.3f, 0.3f, -0.3f, 1.9f, 0.0f, -0.0f, 1.9f, 123.4f, 0.3f};
    int wrong = 0;
    for (int order = 0; order < 4; ++order) {
        for (std::size_t i = 0; i < std::size(angles); ++i) {
            const float a = angles[i], b = angles[(i * 5 + order) % std::size(angles)];
            const float first = (order & 1) ? Cos(a) : Sin(a);
            const float second = (order & 2) ? Cos(b) : Sin(b);
            const float firstExact = static_cast<float>((order & 1) ? std::cos(double(a)) : std::sin(double(a)));
            const float secondExact = static_cast<float>((order & 2) ? std::cos(double(b)) : std::sin(double(b)));
            wrong += Bits(first) != Bits(firstExact);
            wrong += Bits(second) != Bits(secondExact);
        }
    }
    EXPECT_EQ(wrong, 0);
}

// The physics library, in its own compiled code, turns bodies with the engine's functions.
TEST(Trig, ThePhysicsLibraryTurnsWithThem) {
    b2World world(b2Vec2(0.0f, -9.81f));
    b2BodyDef def;
    def.type = b2_dynamicBody;
    b2Body* body = world.CreateBody(&def);
    for (float angle : {0.1f, 1.0f, 2.5f, -3.0f, 40.0f, 1234.5f}) {
        body->SetTransform(b2Vec2(0.0f, 0.0f), angle);
        EXPECT_EQ(Bits(body->GetTransform().q.s), Bits(Sin(angle))) << angle;
        EXPECT_EQ(Bits(body->GetTransform().q.c), Bits(Cos(angle))) << angle;
    }
}

}  // namespace
