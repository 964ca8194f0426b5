#include "engine/app/Application.h"

#include <cmath>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

#include "engine/app/SceneManager.h"
#include "engine/assets/Resources.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"

namespace engine {
Application::Application(AppConfig config, std::unique_ptr<FrontEnd> frontEnd)
    : config_(std::move(config)),
      resources_(config_.assets),
      frontEnd_(frontEnd ? std::move(frontEnd) : std::make_unique<HeadlessFrontEnd>(config_.width, config_.height)),
      scheduler_(clock_),
      world_(context_, scheduler_),
      inUse_(Wired()) {
    if (config_.seeded) Random::Seed(config_.seed);
    events_.reserve(64);
    scenes_ = std::make_unique<SceneManager>(*this);
    scenes_->ReadBuildList();
}

Context& Application::Wired() {
    context_.runtime = this;
    context_.clock = &clock_;
    context_.input = &input_;
    context_.scheduler = &scheduler_;
    context_.frames = &scheduler_.frames();
    context_.world = &world_;
    context_.resources = &resources_.store();
    return context_;
}

Application::~Application() {
    // Objects go first: their OnDestroy hooks may still reach the systems and this clock, even when
    // a newer application is in use.
    Context::Use closing(context_);
    world_.DestroyAll();
    ClearSystems();
}

Application* Application::Current() {
    const Context* c = Context::Current();
    // Every runtime is an application.
    return c ? static_cast<Application*>(c->runtime) : nullptr;
}

void Application::Fail(std::string message) {
    // failed() tests for a non-empty text, so an empty message must be replaced or the failure
    // would go unnoticed.
    if (message.empty()) message = "The game stopped on an error.";
    Log::Error(message);
    if (failure_.empty()) failure_ = std::move(message);
    quit_ = true;
}

RuntimePlatform Application::platform() {
#if defined(__ANDROID__)
    return RuntimePlatform::Android;
#elif defined(__APPLE__)
    return RuntimePlatform::MacOS;
#elif defined(_WIN32)
    return RuntimePlatform::Windows;
#elif defined(__linux__)
    return RuntimePlatform::Linux;
#else
    return RuntimePlatform::Other;
#endif
}

void Application::Frame(float realDelta) {
    // The one place a frame says whose it is: the static facades (Time, Input, Resources...) read
    // this application's state until the frame ends, whichever application was in use before.
    Context::Use frame(context_);
    if (beforeFrame_) beforeFrame_(*this);
    clock_.BeginFrame(realDelta);

    // 1. Input and focus.
    input_.BeginFrame();
    events_.clear();
    frontEnd_->PollEvents(events_);
    for (const InputEvent& e : events_) {
        input_.Apply(e);
        if (e.type == InputEvent::Type::Focus) world_.CallFocus(e.flag);
        if (e.type == InputEvent::Type::Quit) quit_ = true;
    }
    for (const auto& s : systems()) s->OnInput(*this);

    // 2. First frames.
    world_.CallStart();

    // 3. Physics steps for the scaled time that has passed.
    clock_.physicsAccumulator += clock_.deltaTime;
    // Never more steps than a clamped frame can hold, whatever the accumulator says.
    int budget = static_cast<int>(std::ceil(Time::kMaxFrameDelta / Time::kFixedStep)) + 1;
    while (clock_.physicsAccumulator + 1e-6f >= Time::kFixedStep && budget-- > 0) {
        clock_.physicsAccumulator -= Time::kFixedStep;
        clock_.inPhysicsStep = true;
        world_.CallPhysicsStep();
        ++clock_.physicsStepCount;
        for (const auto& s : systems()) s->OnPhysicsStep(*this, Time::kFixedStep);
        clock_.inPhysicsStep = false;
        scheduler_.ResumePhysicsStep();
    }
    if (clock_.physicsAccumulator < 0) clock_.physicsAccumulator = 0;

    // 4. and 5.
    world_.CallUpdate();
    scheduler_.ResumeFrame();

    // 6. and 7.
    for (const auto& s : systems()) s->OnAnimate(*this);
    world_.CallLateUpdate();

    // 8.
    if (TakeRenderRequest(!frontEnd_->headless())) {
        for (const auto& s : systems()) s->OnRender(*this);
        frontEnd_->Present();
    }

    // 9.
    scheduler_.ResumeEndOfFrame();
    world_.FlushDestroyed();
    scenes_->EndOfFrame();
    if (afterFrame_) afterFrame_(*this);
}

double Application::FramePeriod() const { return 1.0 / (targetFrameRate_ > 0 ? targetFrameRate_ : 60); }

bool Application::LoopFrame(Loop& loop) {
    if (quit_ || (loop.maxFrames >= 0 && loop.frames >= loop.maxFrames)) return false;
    const double now = frontEnd_->Now();
    float dt = static_cast<float>(now - loop.last);
    if (frontEnd_->headless()) dt = static_cast<float>(FramePeriod());
    dt = frontEnd_->FrameTime(dt);
    loop.last = now;
    Frame(dt);
    ++loop.frames;
    // 10. Pacing.
    const double period = FramePeriod();
    loop.next += period;
    const double after = frontEnd_->Now();
    if (loop.next < after - period) loop.next = after;  // fell behind: do not try to catch up
    if (frontEnd_->headless()) loop.next = now + period;
    return true;
}

void Application::Run(long long maxFrames, std::function<void()> stopped) {
    Loop loop;
    loop.maxFrames = maxFrames;
    loop.last = loop.next = frontEnd_->Now();
    loop.stopped = std::move(stopped);
#if defined(__EMSCRIPTEN__)
    if (!frontEnd_->headless()) {
        browserLoop_ = std::make_unique<Loop>(std::move(loop));
        // The browser calls back once per display refresh; the stack below stays as it is.
        emscripten_set_main_loop_arg(&Application::BrowserFrame, this, 0, true);
        return;
    }
#endif
    while (LoopFrame(loop)) frontEnd_->WaitUntil(loop.next);
    if (loop.stopped) loop.stopped();
}

#if defined(__EMSCRIPTEN__)
void Application::BrowserFrame(void* self) {
    auto& app = *static_cast<Application*>(self);
    Loop& loop = *app.browserLoop_;
    // A display faster than the target rate calls back more often than frames are due: those calls
    // are skipped, so the game runs at the same rate as on the desktop. A quarter period of slack
    // absorbs the jitter of the browser's callbacks.
    if (!app.quit_ && app.frontEnd_->Now() < loop.next - app.FramePeriod() * 0.25) return;
    if (app.LoopFrame(loop)) return;
    emscripten_cancel_main_loop();
    if (loop.stopped) loop.stopped();
}
#endif

}  // namespace engine
