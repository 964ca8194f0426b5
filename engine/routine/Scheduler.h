#pragma once
// Runs the timed routines of one application. Routines are resumed at fixed points of the frame
// (see Application::Frame); within one point they resume in the order they were started.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/routine/Routine.h"

namespace engine {

struct Clock;

// Where the frames of one scheduler's routines come from: size classes of 64 bytes up to 4 KiB,
// each a free list refilled in blocks of 64 KiB (at least 16 frames), the classes up to 1 KiB given
// 16 frames each up front. Frames go back to their list, never to the heap, so a game that keeps
// starting the same routines stops allocating after its first rounds. A frame notes the pool it
// came from and goes back there whoever ends it: a routine made while another application was in
// use may outlive the scheduler whose pool it came from, so a pool goes (with its blocks) once its
// scheduler has let it go and its last frame is back.
class FramePool {
public:
    FramePool();
    FramePool(const FramePool&) = delete;
    FramePool& operator=(const FramePool&) = delete;
    // The scheduler is done with it; it is freed now or with its last frame.
    void Release();

    // A frame of `size` bytes from `pool`, or from the heap when there is none (no application).
    static void* Allocate(FramePool* pool, std::size_t size);
    static void Free(void* frame, std::size_t size);

    std::size_t inUse() const { return inUse_; }
    // Frames too large for the classes, taken from the heap one by one.
    std::size_t fromHeap() const { return fromHeap_; }

private:
    static constexpr std::size_t kClasses = 64;
    struct FreeNode {
        FreeNode* next;
    };
    void* Take(std::size_t c);
    void Refill(std::size_t c, std::size_t frames);

    ~FramePool();

    std::array<FreeNode*, kClasses> free_{};
    std::vector<void*> blocks_;
    std::size_t inUse_ = 0;
    std::size_t fromHeap_ = 0;
    bool released_ = false;
};

class Scheduler {
public:
    explicit Scheduler(Clock& clock);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // The live scheduler with this id, or nullptr.
    static Scheduler* WithId(std::uint32_t id);
    FramePool& frames() { return *frames_; }

    // Takes the routine, runs it to its first wait and returns its handle (empty if it ended there).
    RoutineHandle Start(RoutineOwner* owner, Routine routine);
    void Stop(RoutineHandle handle);
    void StopAllOf(const RoutineOwner* owner);
    bool IsFinished(const RoutineHandle& handle) const;
    RoutineOwner* OwnerOfRunning() const;

    // Frame points.
    void ResumePhysicsStep();
    void ResumeFrame();
    void ResumeEndOfFrame();

    std::size_t liveCount() const { return order_.size() / 2 - deadInOrder_; }

    // Used by the awaiters.
    void Suspend(std::uint32_t slot, const WaitRequest& request);

private:
    struct Slot {
        Routine::Handle handle;
        RoutineOwner* owner = nullptr;
        std::uint32_t generation = 1;
        bool live = false;
        bool running = false;
        bool stopRequested = false;
        WaitRequest wait;
        // The owner's other routines (RoutineHandle::kNone ends the list).
        std::uint32_t prevOfOwner = RoutineHandle::kNone;
        std::uint32_t nextOfOwner = RoutineHandle::kNone;
        // On its owner's list; a stray when the owner's list is another scheduler's.
        enum class Listed : std::uint8_t { No, OnList, Stray } listed = Listed::No;
        unsigned long long sinceFrame = 0;
        unsigned long long sincePhysicsStep = 0;
        double until = 0;
    };

    bool Ready(const Slot& s, WaitKind point) const;
    void Resume(std::uint32_t index);
    void Release(std::uint32_t index);
    void ResumeAt(WaitKind point);
    void Compact();
    void Link(std::uint32_t index);
    void Unlink(std::uint32_t index);

    Clock& clock_;
    std::uint32_t id_;
    // Let go of when the scheduler ends, after the frames of its slots are back.
    FramePool* frames_;
    // Indexed by slot; no reference into it is kept across a resume, as a routine that runs may
    // start others and make it grow.
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
    // (slot, generation) pairs in start order; entries of ended routines are removed after each pass.
    std::vector<std::uint32_t> order_;
    std::size_t deadInOrder_ = 0;
    WaitKind passPoint_ = WaitKind::None;
    std::vector<std::uint32_t> runningStack_;
    int passDepth_ = 0;
    // Routines whose owner also has routines under another scheduler: not on the owner's list.
    std::size_t strays_ = 0;
};

namespace routine_detail {
// The frame pool of the scheduler in use now (engine/base/Context.h), for tests and benchmarks.
std::size_t PooledFramesInUse();
std::size_t FramesFromHeap();
}  // namespace routine_detail

}  // namespace engine
