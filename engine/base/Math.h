#pragma once
// Vector and rotation types of the engine, and the Euler convention: degrees, applied z first, then
// x, then y (so a 2D rotation is a pure z angle), read back with every angle in [0, 360).
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
// Colours (r, g, b, a in 0..1) and homogeneous points.
using Vec4 = glm::vec4;
using Quat = glm::quat;

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

// Rotation from Euler degrees.
Quat QuatFromEuler(const Vec3& degrees);
// Euler degrees of a rotation, each in [0, 360).
Vec3 EulerFromQuat(const Quat& q);
// An angle in degrees brought into [0, 360).
float NormalizeDegrees(float degrees);
// Rotation of `degrees` about the z axis.
Quat QuatFromZ(float degrees);

}  // namespace engine
