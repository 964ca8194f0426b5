#include "engine/base/Trig.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// Each function works in double precision with nothing but the operations IEEE 754 rounds exactly
// (add, multiply, divide, square root, floor, scaling by two) and its own series, then rounds once to
// float. The result is within a unit in the last place of the true value, and the same bits on every
// compiler, library and processor that follows IEEE 754, which a C library's sinf does not promise.
// Build flags keep each operation on its own (no fused multiply-adds).

namespace engine::trig {
namespace {

constexpr double kPiOver2Hi = 1.5707963267341256e+00;  // the first 33 bits of pi/2
constexpr double kPiOver2Lo = 6.0771005065061922e-11;  // pi/2 - kPiOver2Hi
constexpr double kPi = 3.14159265358979323846;
constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;

// x = quadrant * pi/2 + r, |r| <= pi/4 (a little more for huge x, still well inside the series).
double Reduce(double x, long long& quadrant) {
    // Past this the split of pi/2 would no longer multiply exactly; fmod is exact, and such angles mean
    // nothing to the game anyway.
    if (std::fabs(x) > 1.0e5) x = std::fmod(x, 2.0 * kPi);
    const double k = std::floor(x / (kPi / 2) + 0.5);
    quadrant = static_cast<long long>(k);
    return (x - k * kPiOver2Hi) - k * kPiOver2Lo;
}

// sin and cos of |r| <= pi/4 by their Taylor series, far past double's precision. Both at once, each
// series a chain of its own: the processor runs the two chains of divisions side by side, and the
// pair costs little more than one.
void SinCosSeries(double r, double& sin, double& cos) {
    const double r2 = r * r;
    double ts = r, ss = r, tc = 1.0, sc = 1.0;
    for (int n = 1; n <= 11; ++n) {
        ts = -ts * r2 / static_cast<double>((2 * n) * (2 * n + 1));
        ss += ts;
        tc = -tc * r2 / static_cast<double>((2 * n - 1) * (2 * n));
        sc += tc;
    }
    sin = ss, cos = sc;
}

// The same two series with their coefficients worked out beforehand: no divisions, a few times
// quicker, and within a few units in the last place of double of SinCosSeries (both are within a
// few of the true value), though not always the same double.
void SinCosPolynomial(double r, double& sin, double& cos) {
    const double r2 = r * r;
    constexpr double s1 = -1.0 / 6, s2 = 1.0 / 120, s3 = -1.0 / 5040, s4 = 1.0 / 362880, s5 = -1.0 / 39916800,
                     s6 = 1.0 / 6227020800, s7 = -1.0 / 1307674368000, s8 = 1.0 / 355687428096000,
                     s9 = -1.0 / 121645100408832000;
    constexpr double c1 = -1.0 / 2, c2 = 1.0 / 24, c3 = -1.0 / 720, c4 = 1.0 / 40320, c5 = -1.0 / 3628800,
                     c6 = 1.0 / 479001600, c7 = -1.0 / 87178291200, c8 = 1.0 / 20922789888000,
                     c9 = -1.0 / 6402373705728000;
    sin =
        r + r * r2 * (s1 + r2 * (s2 + r2 * (s3 + r2 * (s4 + r2 * (s5 + r2 * (s6 + r2 * (s7 + r2 * (s8 + r2 * s9))))))));
    cos = 1.0 + r2 * (c1 + r2 * (c2 + r2 * (c3 + r2 * (c4 + r2 * (c5 + r2 * (c6 + r2 * (c7 + r2 * (c8 + r2 * c9))))))));
}

// Whether every double within 2^13 units in the last place of v rounds to the same float as v: v is
// not that close to halfway between two floats (nor so small that the float would be subnormal).
// Then the polynomial's double gives the float the series' double gives, since the two lie far
// closer together than that.
bool RoundsAlike(double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    if (((bits >> 52) & 0x7ff) < 1023 - 120) return false;
    constexpr std::uint64_t kHalf = 1ull << 28;  // a float keeps 29 fewer bits than a double
    const std::uint64_t dropped = bits & ((kHalf << 1) - 1);
    return (dropped > kHalf ? dropped - kHalf : kHalf - dropped) > (1ull << 13);
}

void SinCosD(double x, float& sin, float& cos) {
    long long q = 0;
    const double r = Reduce(x, q);
    double s = 0, c = 0;
    // The series decides the rare results the polynomial cannot settle, so every float is the one the
    // series alone has always given (replays recorded before stay the same).
    SinCosPolynomial(r, s, c);
    if (!RoundsAlike(s) || !RoundsAlike(c)) SinCosSeries(r, s, c);
    const float fs = static_cast<float>(s), fc = static_cast<float>(c);
    switch (q & 3) {
        case 0:
            sin = fs, cos = fc;
            break;
        case 1:
            sin = fc, cos = -fs;
            break;
        case 2:
            sin = -fs, cos = -fc;
            break;
        default:
            sin = -fc, cos = fs;
            break;
    }
}

// A rotation asks for the sine and then the cosine of one angle (the physics library's b2Rot, the
// engine's turns): both are made on the first call and the other is handed out by the next.
struct LastAngle {
    std::uint32_t bits = 0;
    bool known = false;
    float sin = 0, cos = 0;
};
thread_local LastAngle t_last;

std::uint32_t BitsOf(float f) {
    std::uint32_t b = 0;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

const LastAngle& SinCosOf(float radians) {
    LastAngle& last = t_last;
    const std::uint32_t bits = BitsOf(radians);
    if (!last.known || last.bits != bits) {
        SinCosD(radians, last.sin, last.cos);
        last.bits = bits;
        last.known = true;
    }
    return last;
}

// atan of 0 <= t <= 1: two halvings of the angle (atan t = 2 atan(t / (1 + sqrt(1 + t*t)))) bring t
// under 0.2, where the series converges quickly.
double AtanUnit(double t) {
    double scale = 1.0;
    for (int i = 0; i < 2; ++i) {
        t = t / (1.0 + std::sqrt(1.0 + t * t));
        scale *= 2.0;
    }
    const double t2 = t * t;
    double power = t, sum = t;
    for (int n = 1; n <= 14; ++n) {
        power = -power * t2;
        sum += power / static_cast<double>(2 * n + 1);
    }
    return scale * sum;
}

double Atan2D(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return x + y;
    if (y == 0.0) {
        if (std::signbit(x)) return std::signbit(y) ? -kPi : kPi;
        return y;  // keeps the sign of zero
    }
    if (x == 0.0) return y > 0 ? kPi / 2 : -kPi / 2;
    if (std::isinf(x) || std::isinf(y)) {
        const double a = std::isinf(x) && std::isinf(y) ? (x > 0 ? kPi / 4 : 3 * kPi / 4) : (std::isinf(y) ? kPi / 2 : (x > 0 ? 0.0 : kPi));
        return y < 0 ? -a : a;
    }
    const double ax = std::fabs(x), ay = std::fabs(y);
    double a = ay <= ax ? AtanUnit(ay / ax) : kPi / 2 - AtanUnit(ax / ay);
    if (x < 0) a = kPi - a;
    return y < 0 ? -a : a;
}

// e^t for finite t in a sensible range: t = k ln 2 + r, |r| <= ln2/2, by the series of e^r.
double ExpD(double t) {
    if (t > 709.0) return HUGE_VAL;
    if (t < -745.0) return 0.0;
    const double k = std::floor(t / 0.69314718055994530942 + 0.5);
    const double r = (t - k * kLn2Hi) - k * kLn2Lo;
    double term = 1.0, sum = 1.0;
    for (int n = 1; n <= 18; ++n) {
        term = term * r / static_cast<double>(n);
        sum += term;
    }
    return std::ldexp(sum, static_cast<int>(k));
}

// ln x for finite x > 0: x = m 2^e with m in [sqrt(1/2), sqrt(2)], ln m = 2 atanh((m-1)/(m+1)).
double LogD(double x) {
    int e = 0;
    double m = std::frexp(x, &e);
    if (m < 0.70710678118654752440) {
        m *= 2.0;
        --e;
    }
    const double z = (m - 1.0) / (m + 1.0), z2 = z * z;
    double power = z, sum = z;
    for (int n = 1; n <= 14; ++n) {
        power *= z2;
        sum += power / static_cast<double>(2 * n + 1);
    }
    return 2.0 * sum + static_cast<double>(e) * kLn2Hi + static_cast<double>(e) * kLn2Lo;
}

}  // namespace

float Sin(float radians) {
    if (!std::isfinite(radians)) return radians - radians;  // NaN, as the standard asks
    if (radians == 0.0f) return radians;                     // keeps the sign of zero
    return SinCosOf(radians).sin;
}

float Cos(float radians) {
    if (!std::isfinite(radians)) return radians - radians;
    if (radians == 0.0f) return 1.0f;
    return SinCosOf(radians).cos;
}

float Atan2(float y, float x) { return static_cast<float>(Atan2D(y, x)); }

float Asin(float v) {
    if (std::isnan(v) || std::fabs(v) > 1.0f) return std::nanf("");
    const double d = v;
    return static_cast<float>(Atan2D(d, std::sqrt((1.0 - d) * (1.0 + d))));
}

float Exp(float t) {
    if (std::isnan(t)) return t;
    return static_cast<float>(ExpD(t));
}

float Pow(float base, float exponent) {
    if (exponent == 0.0f || base == 1.0f) return 1.0f;
    if (std::isnan(base) || std::isnan(exponent)) return base + exponent;
    if (base == 0.0f) return exponent > 0 ? 0.0f : HUGE_VALF;
    const bool whole = std::floor(exponent) == exponent;
    if (base < 0.0f && !whole) return std::nanf("");
    const double magnitude = ExpD(static_cast<double>(exponent) * LogD(std::fabs(static_cast<double>(base))));
    const bool odd = whole && std::fabs(exponent) < 1.0e7f && static_cast<long long>(exponent) % 2 != 0;
    return static_cast<float>(base < 0.0f && odd ? -magnitude : magnitude);
}

}  // namespace engine::trig

extern "C" {
float flapstrike_sinf(float x) { return engine::trig::Sin(x); }
float flapstrike_cosf(float x) { return engine::trig::Cos(x); }
float flapstrike_atan2f(float y, float x) { return engine::trig::Atan2(y, x); }
float flapstrike_expf(float x) { return engine::trig::Exp(x); }
}
