#include "engine/base/Math.h"
#include "engine/base/Trig.h"

#include <cmath>

namespace engine {

float NormalizeDegrees(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0.0f) d += 360.0f;
    // fmod of a tiny negative number can round up to exactly 360.
    if (d >= 360.0f) d -= 360.0f;
    return d;
}

namespace {

// A turn of `radians` about a unit axis, as glm::angleAxis makes it but with the engine's own sine and
// cosine, so every build turns alike.
Quat AxisTurn(float radians, const Vec3& axis) {
    const float half = radians * 0.5f;
    const float s = trig::Sin(half);
    return Quat(trig::Cos(half), axis.x * s, axis.y * s, axis.z * s);
}

}  // namespace

Quat QuatFromZ(float degrees) { return AxisTurn(degrees * kDeg2Rad, Vec3(0, 0, 1)); }

Quat QuatFromEuler(const Vec3& e) {
    const Quat qx = AxisTurn(e.x * kDeg2Rad, Vec3(1, 0, 0));
    const Quat qy = AxisTurn(e.y * kDeg2Rad, Vec3(0, 1, 0));
    const Quat qz = AxisTurn(e.z * kDeg2Rad, Vec3(0, 0, 1));
    return glm::normalize(qy * qx * qz);
}

Vec3 EulerFromQuat(const Quat& qIn) {
    const glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
    // glm is column-major: m[col][row]. For R = Ry * Rx * Rz, row 1 col 2 is -sin(x).
    auto at = [&](int row, int col) { return m[col][row]; };
    float sx = -at(1, 2);
    sx = std::fmax(-1.0f, std::fmin(1.0f, sx));
    float x = trig::Asin(sx);
    float y, z;
    if (std::fabs(sx) < 0.99999f) {
        y = trig::Atan2(at(0, 2), at(2, 2));
        z = trig::Atan2(at(1, 0), at(1, 1));
    } else {
        // Gimbal lock: fold the whole turn into y.
        y = trig::Atan2(-at(2, 0), at(0, 0));
        z = 0.0f;
    }
    auto clean = [](float deg) {
        float d = NormalizeDegrees(deg);
        // Snap float noise next to whole degrees so 180 reads as 180, not 179.99998.
        float r = std::round(d);
        if (std::fabs(d - r) < 1e-3f) d = NormalizeDegrees(r);
        return d;
    };
    return {clean(x * kRad2Deg), clean(y * kRad2Deg), clean(z * kRad2Deg)};
}

}  // namespace engine
