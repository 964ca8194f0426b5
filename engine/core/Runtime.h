#pragma once
// The running application as the engine's systems see it. The application (engine/app) is the only
// kind of runtime; the folders below it reach it through this class, so none of them includes the
// application and the application stays on top.
//
// Systems are engine services that take part in the frame (physics, animation, rendering, the
// interface event system, audio). The application calls them at fixed points of its frame order.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Context.h"
#include "engine/base/Log.h"

namespace engine {

class Context;
class FrontEnd;
class InputState;
class Runtime;
class World;

class System {
public:
    virtual ~System() = default;
    // After this frame's input is known (step 1).
    virtual void OnInput(Runtime&) {}
    // One fixed physics step, after the physics-step hooks (step 3).
    virtual void OnPhysicsStep(Runtime&, float /*step*/) {}
    // After the frame's routines (step 6).
    virtual void OnAnimate(Runtime&) {}
    // Step 8; only when the frame is drawn.
    virtual void OnRender(Runtime&) {}
    // Before a scene is replaced (its objects are still alive).
    virtual void OnSceneUnloading(Runtime&) {}
    // A scene has begun loading in the background: work it will need can start off the main thread.
    virtual void OnBackgroundLoadBegin(Runtime&) {}
    // A scene has just been built.
    virtual void OnSceneLoaded(Runtime&) {}
    // Added to the runtime, and about to be taken off it: where a system that its components
    // reach enters itself in the runtime's context (engine/base/Context.h), and leaves again.
    virtual void OnInstalled(Runtime&) {}
    virtual void OnRemoved(Runtime&) {}
};

class Runtime {
public:
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // What its frames run on (engine/base/Context.h).
    virtual Context& context() = 0;
    virtual World& world() = 0;
    // Where the frame's events come from and where it is shown (engine/input/FrontEnd.h).
    virtual FrontEnd& frontEnd() = 0;
    // This frame's pointer, back key and focus (engine/input/Input.h).
    virtual InputState& input() = 0;

    // Systems are called in the order they were added.
    template <class T>
    T* AddSystem(std::unique_ptr<T> s) {
        T* raw = s.get();
        systems_.push_back(std::move(s));
        raw->OnInstalled(*this);
        return raw;
    }
    template <class T>
    T* GetSystem() const {
        for (const auto& s : systems_) {
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        }
        return nullptr;
    }
    const std::vector<std::unique_ptr<System>>& systems() const { return systems_; }

    // Content the run needs could not be used (a damaged file, a folder in a file's place): the run
    // stops after this frame and the program reports `message`. The first failure is kept.
    virtual void Fail(std::string message) = 0;
    // The same on the current runtime; without one (loaders also run in tools and tests) the
    // message is only logged, as Fail logs it too.
    static void FailCurrent(std::string message) {
        if (Context* c = Context::Current(); c && c->runtime) {
            c->runtime->Fail(std::move(message));
        } else {
            Log::Error(message);
        }
    }

    // Asks for the next frame to be drawn even when headless (screenshots).
    void RequestRender() { renderRequested_ = true; }
    bool renderThisFrame() const { return renderThisFrame_; }

protected:
    Runtime();
    virtual ~Runtime();

    // Step 8 decides once per frame whether it draws.
    bool TakeRenderRequest(bool alwaysDraw) {
        renderThisFrame_ = alwaysDraw || renderRequested_;
        renderRequested_ = false;
        return renderThisFrame_;
    }
    void ClearSystems();

private:
    std::vector<std::unique_ptr<System>> systems_;
    bool renderRequested_ = false;
    bool renderThisFrame_ = false;
};

}  // namespace engine
