#pragma once
// Engine services that take part in the frame (physics, animation, rendering, the interface event
// system, audio). The application calls them at fixed points of its frame order.
namespace engine {

class Application;

class System {
public:
    virtual ~System() = default;
    // After this frame's input is known (step 1).
    virtual void OnInput(Application&) {}
    // One fixed physics step, after the physics-step hooks (step 3).
    virtual void OnPhysicsStep(Application&, float /*step*/) {}
    // After the frame's routines (step 6).
    virtual void OnAnimate(Application&) {}
    // Step 8; only when the frame is drawn.
    virtual void OnRender(Application&) {}
    // Before a scene is replaced (its objects are still alive).
    virtual void OnSceneUnloading(Application&) {}
    // A scene has begun loading in the background: work it will need can start off the main thread.
    virtual void OnBackgroundLoadBegin(Application&) {}
    // A scene has just been built.
    virtual void OnSceneLoaded(Application&) {}
};

}  // namespace engine
