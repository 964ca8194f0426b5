#pragma once
// Frame time as the game reads it. The application advances it once per frame; the time scale
// applies to everything scaled (deltas, physics steps, scaled waits and animations).

namespace engine {

class Time {
public:
    static constexpr float kFixedStep = 0.02f;
    // A frame longer than this (a stall, a debugger break) counts as this long.
    static constexpr float kMaxFrameDelta = 0.25f;

    static float deltaTime();
    static float unscaledDeltaTime();
    static double time();
    static double unscaledTime();
    static float fixedDeltaTime() { return kFixedStep; }
    static float timeScale();
    static void SetTimeScale(float scale);
    static unsigned long long frameCount();
    // True while physics-step hooks run (deltaTime then reads the fixed step).
    static bool inPhysicsStep();
};

// The clock itself; owned by the application, read through its context (engine/base/Context.h).
struct Clock {
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    double time = 0;
    double unscaledTime = 0;
    float timeScale = 1;
    unsigned long long frameCount = 0;
    unsigned long long physicsStepCount = 0;
    bool inPhysicsStep = false;
    float physicsAccumulator = 0;

    // Starts a frame that lasted `realDelta` seconds of real time.
    void BeginFrame(float realDelta);
};

}  // namespace engine
