/*
 * Keeps the clock that the static Time calls read, with a built-in one standing in when none is
 * set, so reads need no null check.
 */
#include "engine/routine/Time.h"

#include <algorithm>

namespace engine {
namespace {
Clock g_fallback;
Clock* g_clock = &g_fallback;
}  // namespace

void SetCurrentClock(Clock* clock) { g_clock = clock ? clock : &g_fallback; }
Clock* CurrentClock() { return g_clock; }

// The cap comes before scaling: a 0.4 second frame at scale 0.5 adds 0.25 to unscaled time and
// 0.125 to scaled time.
void Clock::BeginFrame(float realDelta) {
    const float d = std::clamp(realDelta, 0.0f, Time::kMaxFrameDelta);
    unscaledDeltaTime = d;
    unscaledTime += d;
    deltaTime = d * timeScale;
    time += deltaTime;
    ++frameCount;
}

float Time::deltaTime() { return g_clock->inPhysicsStep ? kFixedStep : g_clock->deltaTime; }
float Time::unscaledDeltaTime() { return g_clock->unscaledDeltaTime; }
double Time::time() { return g_clock->time; }
double Time::unscaledTime() { return g_clock->unscaledTime; }
float Time::timeScale() { return g_clock->timeScale; }
void Time::SetTimeScale(float scale) { g_clock->timeScale = std::max(0.0f, scale); }
unsigned long long Time::frameCount() { return g_clock->frameCount; }
bool Time::inPhysicsStep() { return g_clock->inPhysicsStep; }

}  // namespace engine
