#pragma once
// The trigonometry of the game, the engine and the physics library: one implementation on every
// build (desktop, browser, sanitised), so a run computes the same bits everywhere and a replay
// recorded by one build plays on the others. A C library's sinf and friends are free to round the
// last bit differently from one library (or version) to the next.
namespace engine::trig {

float Sin(float radians);
float Cos(float radians);
float Atan2(float y, float x);
float Asin(float v);
float Exp(float t);
float Pow(float base, float exponent);

}  // namespace engine::trig

// The same functions under C names, for the physics library: it is built, and every file that
// includes its headers is compiled, with sinf, cosf, atan2f and expf renamed to these
// (engine/base/TrigNames.h).
extern "C" {
float flapstrike_sinf(float x);
float flapstrike_cosf(float x);
float flapstrike_atan2f(float y, float x);
float flapstrike_expf(float x);
}
