#include "engine/base/Math.h"

#include <cmath>

namespace engine {

float NormalizeDegrees(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0.0f) d += 360.0f;
    // fmod of a tiny negative number can round up to exactly 360.
    if (d >= 360.0f) d -= 360.0f;
    return d;
}

Quat QuatFromZ(float degrees) { return glm::angleAxis(degrees * kDeg2Rad, Vec3(0, 0, 1)); }

Quat QuatFromEuler(const Vec3& e) {
    const Quat qx = glm::angleAxis(e.x * kDeg2Rad, Vec3(1, 0, 0));
    const Quat qy = glm::angleAxis(e.y * kDeg2Rad, Vec3(0, 1, 0));
    const Quat qz = glm::angleAxis(e.z * kDeg2Rad, Vec3(0, 0, 1));
    return glm::normalize(qy * qx * qz);
}

Vec3 EulerFromQuat(const Quat& qIn) {
    const glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
    // glm is column-major: m[col][row]. For R = Ry * Rx * Rz, row 1 col 2 is -sin(x).
    auto at = [&](int row, int col) { return m[col][row]; };
    float sx = -at(1, 2);
    sx = std::fmax(-1.0f, std::fmin(1.0f, sx));
    float x = std::asin(sx);
    float y, z;
    if (std::fabs(sx) < 0.99999f) {
        y = std::atan2(at(0, 2), at(2, 2));
        z = std::atan2(at(1, 0), at(1, 1));
    } else {
        // Gimbal lock: fold the whole turn into y.
        y = std::atan2(-at(2, 0), at(0, 0));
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
