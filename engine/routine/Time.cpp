#include "engine/routine/Time.h"

#include <algorithm>

#include "engine/base/Context.h"

namespace engine {
namespace {
// Outside every application (a tool, a test of one class) time stands still on a clock of its own.
thread_local Clock t_idleClock;

Clock& ClockInUse() {
    Context* c = Context::Current();
    return c && c->clock ? *c->clock : t_idleClock;
}
}  // namespace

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

// Read in every update, thousands of times a frame: straight to the clock in use, with no idle
// clock to pick on the way (outside every application its answer is known: none has passed).
float Time::deltaTime() {
    const Context* c = context_detail::t_current;
    const Clock* clock = c ? c->clock : nullptr;
    if (!clock) [[unlikely]] return 0;
    return clock->inPhysicsStep ? kFixedStep : clock->deltaTime;
}
float Time::unscaledDeltaTime() { return ClockInUse().unscaledDeltaTime; }
double Time::time() { return ClockInUse().time; }
double Time::unscaledTime() { return ClockInUse().unscaledTime; }
float Time::timeScale() { return ClockInUse().timeScale; }
void Time::SetTimeScale(float scale) { ClockInUse().timeScale = std::max(0.0f, scale); }
unsigned long long Time::frameCount() { return ClockInUse().frameCount; }
bool Time::inPhysicsStep() { return ClockInUse().inPhysicsStep; }

}  // namespace engine
