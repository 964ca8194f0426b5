/*
 * Keeps suspended coroutines in numbered slots and resumes them when the clock shows that their
 * waits are over. Start gives a routine a slot and runs it at once; an awaiter then records a wait
 * through Suspend, and a later ResumeAt pass asks Ready whether to resume it. A slot's generation
 * goes up when its routine is released, so old handles and old entries in the start order stop
 * matching. Owners hold the head of a list linked through the slots, used to stop their routines
 * together. Coroutine memory comes from a pool of free lists that can outlive its scheduler.
 */
#include "engine/routine/Scheduler.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <new>

#include "engine/base/Context.h"
#include "engine/base/Log.h"
#include "engine/routine/Time.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
namespace {
constexpr std::size_t kGranule = 64;
constexpr std::size_t kBlockBytes = 64 * 1024;
constexpr std::size_t kLeastBlockFrames = 16;
constexpr std::size_t kPrefilledClasses = 16;
// Each frame starts with the pool it came from; the frame proper follows, as aligned as new's.
struct alignas(__STDCPP_DEFAULT_NEW_ALIGNMENT__) FrameHeader {
    FramePool* pool;
};
constexpr std::size_t kHeader = sizeof(FrameHeader);

// Rounds frame plus header up to whole granules and counts from zero. With a 16-byte header, 48
// bytes fill 64 and give class 0, while 49 bytes need a second granule and give class 1.
std::size_t ClassOf(std::size_t size) { return (size + kHeader + kGranule - 1) / kGranule - 1; }

// The pool of the application in use.
FramePool* PoolInUse() {
    const Context* c = Context::Current();
    return c ? c->frames : nullptr;
}
}  // namespace

FramePool::FramePool() {
    blocks_.reserve(64);
    // A routine run for the first time late in a round (an archer's death) must not reach the
    // heap either: every class up to 1 KiB has its first frames before the first routine.
    for (std::size_t c = 0; c < kPrefilledClasses; ++c) Refill(c, kLeastBlockFrames);
}

FramePool::~FramePool() {
    // Frames were cut from these blocks and are not heap allocations of their own, so only whole
    // blocks are deleted.
    for (void* block : blocks_) ::operator delete(block);
}

void FramePool::Release() {
    released_ = true;
    // The pool may be gone when this returns, so the caller must not touch it again. With frames
    // still out, the last Free deletes it instead.
    if (inUse_ == 0) delete this;
}

// Files `frames` frames of class c, cut from one block, on the class's free list.
void FramePool::Refill(std::size_t c, std::size_t frames) {
    const std::size_t frameSize = (c + 1) * kGranule;
    auto* block = static_cast<char*>(::operator new(frameSize * frames));
    blocks_.push_back(block);
    for (std::size_t i = 0; i < frames; ++i) {
        auto* node = reinterpret_cast<FreeNode*>(block + i * frameSize);
        node->next = free_[c];
        free_[c] = node;
    }
}

void* FramePool::Take(std::size_t c) {
    // Small classes get a full block and large ones the minimum: class 0 gets 65536 / 64 = 1024
    // frames, class 63 gets 65536 / 4096 = 16.
    if (!free_[c]) Refill(c, std::max(kLeastBlockFrames, kBlockBytes / ((c + 1) * kGranule)));
    FreeNode* node = free_[c];
    free_[c] = node->next;
    ++inUse_;
    return node;
}

void* FramePool::Allocate(FramePool* pool, std::size_t size) {
    const std::size_t c = ClassOf(size);
    void* raw;
    if (pool && c < kClasses) {
        raw = pool->Take(c);
    } else {
        // Heap frames are counted here but not in inUse_, so they don't keep a released pool
        // alive.
        if (pool) ++pool->fromHeap_;
        raw = ::operator new(size + kHeader);
    }
    auto* header = static_cast<FrameHeader*>(raw);
    // A null pool marks a heap frame, which tells Free where the memory goes without asking which
    // application is in use then.
    header->pool = pool && c < kClasses ? pool : nullptr;
    return header + 1;
}

void FramePool::Free(void* frame, std::size_t size) {
    FrameHeader* header = static_cast<FrameHeader*>(frame) - 1;
    // Must be read before the free-list node is written, as the node overlays the header.
    FramePool* pool = header->pool;
    if (!pool) {
        ::operator delete(header);
        return;
    }
    // The size has to be the one given to Allocate, or the frame would land on the list of another
    // class.
    const std::size_t c = ClassOf(size);
    auto* node = reinterpret_cast<FreeNode*>(header);
    node->next = pool->free_[c];
    pool->free_[c] = node;
    if (--pool->inUse_ == 0 && pool->released_) delete pool;
}

namespace routine_detail {

// Runs when the routine function is called, before Start, so the pool follows the application in
// use at that moment and not the scheduler that later runs the routine.
void* AllocateFrame(std::size_t size) { return FramePool::Allocate(PoolInUse(), size); }
void FreeFrame(void* p, std::size_t size) { FramePool::Free(p, size); }

std::size_t PooledFramesInUse() {
    const FramePool* pool = PoolInUse();
    return pool ? pool->inUse() : 0;
}
std::size_t FramesFromHeap() {
    const FramePool* pool = PoolInUse();
    return pool ? pool->fromHeap() : 0;
}

void Suspend(const Routine::promise_type& routine, const WaitRequest& request) noexcept {
    if (routine.scheduler) routine.scheduler->Suspend(routine.slot, request);
}
}  // namespace routine_detail

void Routine::promise_type::unhandled_exception() const noexcept {
    // The exception goes no further: the coroutine moves on to its final suspend point, and Resume
    // releases it like one that returned.
    Log::Error("A timed routine ended with an exception");
}

// ---------------------------------------------------------------------------------------------

namespace {
// Starts at 1, so the scheduler id 0 of a default handle or owner matches no scheduler.
std::uint32_t g_nextSchedulerId = 1;
// Keeps rounding in the summed clock from costing an extra frame: a wait until 1.5 is over at
// 1.4999995.
constexpr double kTimeEpsilon = 1e-6;
constexpr std::size_t kRoomForRoutines = 1024;
}  // namespace

bool RoutineHandle::finished() const {
    if (empty()) return true;
    // Asked of the scheduler that runs it, whichever application is in use.
    Scheduler* s = Scheduler::WithId(scheduler_);
    return !s || s->IsFinished(*this);
}

// An empty handle is not ready although finished() says true for it; that sends it to
// await_suspend, which turns it into a one-frame wait.
bool RoutineHandle::await_ready() const noexcept { return !empty() && finished(); }

bool Routine::StartAndWait::await_suspend(Handle h) noexcept {
    Scheduler* s = h.promise().scheduler;
    if (!s) return false;
    // The awaiting routine is still on top of the running stack, so its owner becomes the owner of
    // the new one.
    started = s->Start(s->OwnerOfRunning(), std::move(*routine));
    // Resume skips waiters that are running, as the awaiting routine is here, so a routine that
    // ended in its first run has to be noticed at this point.
    if (started.finished()) return false;
    s->Suspend(h.promise().slot, {WaitKind::OtherRoutine, 0, nullptr, nullptr, started});
    return true;
}

RoutineOwner::~RoutineOwner() {
    if (firstRoutine_ == RoutineHandle::kNone) return;
    if (Scheduler* s = Scheduler::WithId(routineScheduler_)) s->StopAllOf(this);
}

namespace {
// Few at a time (one per application); made at start-up, not during play.
std::vector<Scheduler*>& LiveSchedulers() {
    static std::vector<Scheduler*> live;
    return live;
}
}  // namespace

Scheduler* Scheduler::WithId(std::uint32_t id) {
    for (Scheduler* s : LiveSchedulers()) {
        if (s->id_ == id) return s;
    }
    return nullptr;
}

Scheduler::Scheduler(Clock& clock) : clock_(clock), id_(g_nextSchedulerId++), frames_(new FramePool) {
    LiveSchedulers().push_back(this);
    // Room for what a busy game has waiting at once (every pooled copy with a timer or two), so
    // that a round that keeps getting busier does not grow these lists while it is played.
    slots_.reserve(kRoomForRoutines);
    order_.reserve(2 * kRoomForRoutines);
    free_.reserve(kRoomForRoutines);
    runningStack_.reserve(16);
}

Scheduler::~Scheduler() {
    for (std::uint32_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].live) {
            // Unlinking first leaves no owner pointing at a slot of a scheduler that is gone.
            Unlink(i);
            slots_[i].live = false;
            slots_[i].handle.destroy();
        }
    }
    std::erase(LiveSchedulers(), this);
    // Comes after the frames above are destroyed; the pool lives on if other frames from it are
    // still out.
    frames_->Release();
}


RoutineOwner* Scheduler::OwnerOfRunning() const {
    return runningStack_.empty() ? nullptr : slots_[runningStack_.back()].owner;
}

RoutineHandle Scheduler::Start(RoutineOwner* owner, Routine routine) {
    // From here the slot owns the coroutine, and the parameter's destructor has nothing left to
    // destroy.
    Routine::Handle h = routine.release();
    if (!h) return {};
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    Slot& s = slots_[index];
    s.handle = h;
    s.owner = owner;
    s.live = true;
    s.running = false;
    s.stopRequested = false;
    s.wait = {};
    Link(index);
    h.promise().slot = index;
    h.promise().scheduler = this;
    // Made before the first run, which may end the routine and raise the slot's generation. The
    // returned handle then carries the old one and reports finished.
    const RoutineHandle handle(index, s.generation, id_);
    // Entered before the run, so routines started from inside it come later in the order.
    order_.push_back(index);
    order_.push_back(s.generation);
    Resume(index);
    return handle;
}

void Scheduler::Resume(std::uint32_t index) {
    {
        Slot& s = slots_[index];
        s.running = true;
        s.wait.kind = WaitKind::None;
        runningStack_.push_back(index);
        s.handle.resume();
    }
    runningStack_.pop_back();
    Slot& s = slots_[index];  // the list may have grown while the routine ran
    s.running = false;
    // A stopped routine doesn't wake its waiters here; they find it finished in the next frame
    // pass.
    if (s.stopRequested) {
        Release(index);
    } else if (s.handle.done()) {
        const RoutineHandle ended(index, s.generation, id_);
        Release(index);
        // Whoever waits on a routine that ended carries on in the same frame, as if the
        // awaited steps were its own.
        for (std::size_t i = 0; i < order_.size(); i += 2) {
            const Slot& w = slots_[order_[i]];
            if (w.live && w.generation == order_[i + 1] && !w.running && w.wait.kind == WaitKind::OtherRoutine &&
                w.wait.other == ended) {
                Resume(order_[i]);
            }
        }
    }
}

void Scheduler::Release(std::uint32_t index) {
    Slot& s = slots_[index];
    if (!s.live) return;
    s.live = false;
    // Outdates the handles to this run: one for slot 3, generation 1 stays finished when the slot
    // is reused as generation 2.
    ++s.generation;
    ++deadInOrder_;
    Routine::Handle h = s.handle;
    s.handle = {};
    Unlink(index);
    s.owner = nullptr;
    free_.push_back(index);
    // Comes last, on a copy of the handle, because destroying the frame runs the destructors of
    // the routine's locals. These may call back into the scheduler and make the slot list grow, so
    // the reference is not used after this.
    h.destroy();
}

void Scheduler::Stop(RoutineHandle handle) {
    if (handle.empty() || handle.scheduler_ != id_ || handle.slot_ >= slots_.size()) return;
    Slot& s = slots_[handle.slot_];
    if (!s.live || s.generation != handle.generation_) return;
    if (s.running) {
        s.stopRequested = true;  // ends at its next wait; it cannot be destroyed while it runs
    } else {
        Release(handle.slot_);
    }
}

void Scheduler::Link(std::uint32_t index) {
    Slot& s = slots_[index];
    s.prevOfOwner = s.nextOfOwner = RoutineHandle::kNone;
    s.listed = Slot::Listed::No;
    RoutineOwner* owner = s.owner;
    if (!owner) return;
    // The list links are slot numbers, which mean nothing in another scheduler. An owner whose
    // list is empty simply moves over to this one.
    if (owner->firstRoutine_ != RoutineHandle::kNone && owner->routineScheduler_ != id_) {
        s.listed = Slot::Listed::Stray;
        ++strays_;
        return;
    }
    s.listed = Slot::Listed::OnList;
    s.nextOfOwner = owner->firstRoutine_;
    if (s.nextOfOwner != RoutineHandle::kNone) slots_[s.nextOfOwner].prevOfOwner = index;
    owner->firstRoutine_ = index;
    owner->routineScheduler_ = id_;
}

void Scheduler::Unlink(std::uint32_t index) {
    Slot& s = slots_[index];
    const Slot::Listed was = s.listed;
    // Makes a second call harmless. StopAllOf unlinks a running routine and Release unlinks it
    // again later, when the owner may no longer exist and must not be touched.
    s.listed = Slot::Listed::No;
    if (was == Slot::Listed::Stray) --strays_;
    if (was != Slot::Listed::OnList) return;
    if (s.prevOfOwner != RoutineHandle::kNone) {
        slots_[s.prevOfOwner].nextOfOwner = s.nextOfOwner;
    } else {
        s.owner->firstRoutine_ = s.nextOfOwner;
    }
    if (s.nextOfOwner != RoutineHandle::kNone) slots_[s.nextOfOwner].prevOfOwner = s.prevOfOwner;
    s.prevOfOwner = s.nextOfOwner = RoutineHandle::kNone;
}

void Scheduler::StopAllOf(const RoutineOwner* owner) {
    if (!owner) return;
    auto stop = [this](std::uint32_t i) {
        Slot& s = slots_[i];
        if (s.running) {
            // It ends at its next wait; off the list now, as its owner may be going.
            s.stopRequested = true;
            Unlink(i);
        } else {
            Release(i);
        }
    };
    if (owner->routineScheduler_ == id_) {
        for (std::uint32_t i = owner->firstRoutine_; i != RoutineHandle::kNone;) {
            // Read before the stop, which clears the links of the slot.
            const std::uint32_t next = slots_[i].nextOfOwner;
            stop(i);
            i = next;
        }
    }
    // Strays are on no list and need a search through all slots, so the search is skipped when
    // there are none.
    if (strays_ == 0) return;
    for (std::uint32_t i = 0; i < slots_.size(); ++i) {
        const Slot& s = slots_[i];
        if (s.live && s.listed == Slot::Listed::Stray && s.owner == owner) stop(i);
    }
}

bool Scheduler::IsFinished(const RoutineHandle& handle) const {
    if (handle.empty()) return true;
    if (handle.scheduler_ != id_ || handle.slot_ >= slots_.size()) return true;
    const Slot& s = slots_[handle.slot_];
    return !s.live || s.generation != handle.generation_;
}

void Scheduler::Suspend(std::uint32_t index, const WaitRequest& request) {
    if (index >= slots_.size()) return;
    Slot& s = slots_[index];
    // For a condition, the copied context points at the Until object being awaited, which stays in
    // place while the routine is suspended.
    s.wait = request;
    s.sinceFrame = clock_.frameCount;
    s.sincePhysicsStep = clock_.physicsStepCount;
    if (request.kind == WaitKind::ScaledSeconds) s.until = clock_.time + request.seconds;
    if (request.kind == WaitKind::UnscaledSeconds) s.until = clock_.unscaledTime + request.seconds;
    // An end-of-frame wait made during the end-of-frame pass belongs to the next frame.
    if (request.kind == WaitKind::EndOfFrame && passPoint_ == WaitKind::EndOfFrame) s.sinceFrame = clock_.frameCount + 1;
}

bool Scheduler::Ready(const Slot& s, WaitKind point) const {
    // Strictly greater, so even a wait of zero seconds lasts until a later frame, and a condition
    // is not tested in the frame that set it.
    const bool newFrame = clock_.frameCount > s.sinceFrame;
    switch (s.wait.kind) {
        case WaitKind::PhysicsStep:
            return point == WaitKind::PhysicsStep && clock_.physicsStepCount > s.sincePhysicsStep;
        case WaitKind::EndOfFrame:
            return point == WaitKind::EndOfFrame && clock_.frameCount >= s.sinceFrame;
        case WaitKind::NextFrame:
            return point == WaitKind::NextFrame && newFrame;
        case WaitKind::ScaledSeconds:
            return point == WaitKind::NextFrame && newFrame && clock_.time + kTimeEpsilon >= s.until;
        case WaitKind::UnscaledSeconds:
            return point == WaitKind::NextFrame && newFrame && clock_.unscaledTime + kTimeEpsilon >= s.until;
        case WaitKind::Condition:
            return point == WaitKind::NextFrame && newFrame && s.wait.test(s.wait.testContext);
        case WaitKind::OtherRoutine:
            // Catches what Resume doesn't wake directly: waits on routines that were stopped, or
            // that belong to another scheduler.
            return point == WaitKind::NextFrame && IsFinished(s.wait.other);
        case WaitKind::None:
            return false;
    }
    return false;
}

void Scheduler::ResumeAt(WaitKind point) {
    const WaitKind outer = passPoint_;
    passPoint_ = point;
    // Passes can nest, and removing entries in an inner one would shift the indices the outer loop
    // is using. Only the outermost pass compacts.
    ++passDepth_;
    // Routines started during the pass are appended and not visited: they have just run.
    const std::size_t n = order_.size();
    for (std::size_t i = 0; i < n; i += 2) {
        const std::uint32_t index = order_[i];
        const std::uint32_t generation = order_[i + 1];
        const Slot& s = slots_[index];
        // The generation shows whether the slot was released and reused since this entry was
        // written.
        if (!s.live || s.generation != generation || s.running) continue;
        if (Ready(s, point)) Resume(index);
    }
    --passDepth_;
    passPoint_ = outer;
    if (passDepth_ == 0 && deadInOrder_ > 0) Compact();
}

void Scheduler::Compact() {
    std::size_t out = 0;
    for (std::size_t i = 0; i < order_.size(); i += 2) {
        const Slot& s = slots_[order_[i]];
        if (s.live && s.generation == order_[i + 1]) {
            // Moves surviving pairs forward in place; the write position never passes the read
            // position, and start order is kept.
            order_[out++] = order_[i];
            order_[out++] = order_[i + 1];
        }
    }
    order_.resize(out);
    deadInOrder_ = 0;
}

void Scheduler::ResumePhysicsStep() { ResumeAt(WaitKind::PhysicsStep); }
// The clock is only read here, so the caller has to advance its frame count before this pass or
// waits from the last frame stay pending.
void Scheduler::ResumeFrame() { ResumeAt(WaitKind::NextFrame); }
void Scheduler::ResumeEndOfFrame() { ResumeAt(WaitKind::EndOfFrame); }

}  // namespace engine
