#pragma once
// Timed routines: C++20 coroutines owned by a component and resumed by the scheduler at fixed
// points of the frame. A routine function returns engine::Routine and co_awaits the waits below:
//
//   engine::Routine Fader::FadeOut() {
//       co_await engine::Seconds(0.5f);        // scaled game time
//       co_await engine::NextFrame();
//       co_await engine::Until([this] { return done_; });
//       co_await other->StartRoutine(Other());  // a handle: until that routine ends
//       co_await SubStep();                     // a routine: started on the same component, awaited
//   }
//
// Coroutine frames come from a pool, so starting and resuming routines does not touch the heap once
// the pool has warmed up.
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace engine {

class Component;
class Scheduler;

// Names a started routine. An empty handle names none; awaiting it waits one frame. A handle whose
// routine ended (or was stopped) reports finished, and awaiting it does not wait at all.
class RoutineHandle {
public:
    RoutineHandle() = default;
    bool empty() const { return slot_ == kNone; }
    explicit operator bool() const { return !empty(); }
    bool finished() const;
    bool operator==(const RoutineHandle&) const = default;

    bool await_ready() const noexcept;
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) const noexcept;
    void await_resume() const noexcept {}

    static constexpr std::uint32_t kNone = 0xffffffffu;

private:
    friend class Scheduler;
    RoutineHandle(std::uint32_t slot, std::uint32_t generation, std::uint32_t scheduler)
        : slot_(slot), generation_(generation), scheduler_(scheduler) {}
    std::uint32_t slot_ = kNone;
    std::uint32_t generation_ = 0;
    std::uint32_t scheduler_ = 0;
};

// What a scheduler keeps on the owner of routines (every component is one): the head of the list of
// routines it started, so stopping them all costs what it owns, not what runs in the whole game.
class RoutineOwner {
public:
    RoutineOwner() = default;
    RoutineOwner(const RoutineOwner&) = delete;
    RoutineOwner& operator=(const RoutineOwner&) = delete;

protected:
    // An owner that goes while routines it started still wait stops them first.
    ~RoutineOwner();

private:
    friend class Scheduler;
    std::uint32_t firstRoutine_ = 0xffffffffu;  // a slot of the scheduler below, or none
    std::uint32_t routineScheduler_ = 0;
};

namespace routine_detail {
void* AllocateFrame(std::size_t size);
void FreeFrame(void* p, std::size_t size);
}  // namespace routine_detail

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        void await_suspend(Handle) const noexcept {}
        void await_resume() const noexcept {}
    };

    struct promise_type {
        std::uint32_t slot = RoutineHandle::kNone;
        // The scheduler it was started on: its waits go there, whichever application is in use.
        Scheduler* scheduler = nullptr;

        Routine get_return_object() noexcept { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        FinalAwaiter final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        void unhandled_exception() const noexcept;

        static void* operator new(std::size_t size) { return routine_detail::AllocateFrame(size); }
        static void operator delete(void* p, std::size_t size) { routine_detail::FreeFrame(p, size); }
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Routine() { Reset(); }
    bool valid() const { return static_cast<bool>(h_); }

    // Awaiting a routine that has not been started starts it on the awaiting routine's component
    // and waits until it ends.
    struct StartAndWait {
        Routine* routine;
        RoutineHandle started;
        bool await_ready() const noexcept { return false; }
        // Starts it on the awaiting routine's scheduler; carries straight on when it ended there.
        bool await_suspend(Handle h) noexcept;
        void await_resume() const noexcept {}
    };
    StartAndWait operator co_await() && noexcept { return StartAndWait{this, {}}; }

    Handle release() noexcept { return std::exchange(h_, {}); }

private:
    explicit Routine(Handle h) : h_(h) {}
    void Reset() noexcept {
        if (h_) {
            h_.destroy();
            h_ = {};
        }
    }
    Handle h_;
};

enum class WaitKind : std::uint8_t {
    None,
    NextFrame,
    ScaledSeconds,
    UnscaledSeconds,
    EndOfFrame,
    PhysicsStep,
    Condition,
    OtherRoutine,
};

// What a suspended routine is waiting for; filled by the awaiters.
struct WaitRequest {
    WaitKind kind = WaitKind::None;
    double seconds = 0;
    bool (*test)(const void*) = nullptr;
    const void* testContext = nullptr;
    RoutineHandle other;
};

namespace routine_detail {
void Suspend(const Routine::promise_type& routine, const WaitRequest& request) noexcept;
}  // namespace routine_detail

template <class P>
void RoutineHandle::await_suspend(std::coroutine_handle<P> h) const noexcept {
    static_assert(std::is_same_v<P, Routine::promise_type>, "only routines can wait");
    WaitRequest r;
    r.kind = empty() ? WaitKind::NextFrame : WaitKind::OtherRoutine;
    r.other = *this;
    routine_detail::Suspend(h.promise(), r);
}

// Waits for an amount of scaled game time (frozen at time scale 0). Cheap to keep and reuse.
class Seconds {
public:
    explicit constexpr Seconds(float seconds) : seconds_(seconds) {}
    float value() const { return seconds_; }
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        routine_detail::Suspend(h.promise(), {WaitKind::ScaledSeconds, seconds_, nullptr, nullptr, {}});
    }
    void await_resume() const noexcept {}

private:
    float seconds_;
};

// Waits for real time; runs at time scale 0 too.
class UnscaledSeconds {
public:
    explicit constexpr UnscaledSeconds(float seconds) : seconds_(seconds) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        routine_detail::Suspend(h.promise(), {WaitKind::UnscaledSeconds, seconds_, nullptr, nullptr, {}});
    }
    void await_resume() const noexcept {}

private:
    float seconds_;
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        routine_detail::Suspend(h.promise(), {WaitKind::NextFrame, 0, nullptr, nullptr, {}});
    }
    void await_resume() const noexcept {}
};

// Resumes after the frame has been rendered, before destroyed objects are removed.
struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        routine_detail::Suspend(h.promise(), {WaitKind::EndOfFrame, 0, nullptr, nullptr, {}});
    }
    void await_resume() const noexcept {}
};

// Resumes after the next physics step (never at time scale 0).
struct NextPhysicsStep {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        routine_detail::Suspend(h.promise(), {WaitKind::PhysicsStep, 0, nullptr, nullptr, {}});
    }
    void await_resume() const noexcept {}
};

// Tests the condition once per frame (from the next frame on) and resumes when it holds.
template <class F>
class Until {
public:
    explicit Until(F f) : f_(std::move(f)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        routine_detail::Suspend(h.promise(), {WaitKind::Condition, 0, &Test, this, {}});
    }
    void await_resume() const noexcept {}

private:
    static bool Test(const void* self) { return static_cast<bool>(static_cast<const Until*>(self)->f_()); }
    mutable F f_;
};
template <class F>
Until(F) -> Until<F>;

}  // namespace engine
