#include "engine/routine/Scheduler.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <new>

#include "engine/base/Log.h"
#include "engine/routine/Time.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Coroutine frame pool: size classes of 64 bytes up to 4 KiB, each a free list refilled in blocks
// of 64 KiB (at least 16 frames), the classes up to 1 KiB given 16 frames each up front. Frames are never handed back to the heap, so a game that keeps
// starting the same routines stops allocating after its first rounds; most routines are small, and
// one block holds the ones a whole busy round has waiting at once.
namespace routine_detail {
namespace {
constexpr std::size_t kGranule = 64;
constexpr std::size_t kClasses = 64;  // up to 4096 bytes
constexpr std::size_t kBlockBytes = 64 * 1024;
constexpr std::size_t kLeastBlockFrames = 16;
constexpr std::size_t kPrefilledClasses = 16;

struct FreeNode {
    FreeNode* next;
};
std::array<FreeNode*, kClasses> g_free{};
std::size_t g_inUse = 0;
std::size_t g_fromHeap = 0;

std::size_t ClassOf(std::size_t size) { return (size + kGranule - 1) / kGranule - 1; }

// Files `frames` frames of class c, cut from one block, on the class's free list.
void Refill(std::size_t c, std::size_t frames) {
    const std::size_t frameSize = (c + 1) * kGranule;
    auto* block = static_cast<char*>(::operator new(frameSize * frames));
    for (std::size_t i = 0; i < frames; ++i) {
        auto* node = reinterpret_cast<FreeNode*>(block + i * frameSize);
        node->next = g_free[c];
        g_free[c] = node;
    }
}
}  // namespace

void* AllocateFrame(std::size_t size) {
    const std::size_t c = ClassOf(size);
    if (c >= kClasses) {
        ++g_fromHeap;
        return ::operator new(size);
    }
    // A routine run for the first time late in a round (an archer's death) must not reach the
    // heap either: every class up to 1 KiB gets its first frames with the first routine.
    static const bool prefilled = [] {
        for (std::size_t k = 0; k < kPrefilledClasses; ++k) Refill(k, kLeastBlockFrames);
        return true;
    }();
    (void)prefilled;
    if (!g_free[c]) Refill(c, std::max(kLeastBlockFrames, kBlockBytes / ((c + 1) * kGranule)));
    FreeNode* node = g_free[c];
    g_free[c] = node->next;
    ++g_inUse;
    return node;
}

void FreeFrame(void* p, std::size_t size) {
    const std::size_t c = ClassOf(size);
    if (c >= kClasses) {
        ::operator delete(p);
        return;
    }
    auto* node = static_cast<FreeNode*>(p);
    node->next = g_free[c];
    g_free[c] = node;
    --g_inUse;
}

std::size_t PooledFramesInUse() { return g_inUse; }
std::size_t FramesFromHeap() { return g_fromHeap; }

void Suspend(std::uint32_t slot, const WaitRequest& request) noexcept {
    if (Scheduler* s = Scheduler::Current()) s->Suspend(slot, request);
}
}  // namespace routine_detail

void Routine::promise_type::unhandled_exception() const noexcept {
    Log::Error("A timed routine ended with an exception");
}

// ---------------------------------------------------------------------------------------------

namespace {
Scheduler* g_current = nullptr;
std::uint32_t g_nextId = 1;
constexpr double kTimeEpsilon = 1e-6;
constexpr std::size_t kRoomForRoutines = 1024;
}  // namespace

bool RoutineHandle::finished() const {
    if (empty()) return true;
    Scheduler* s = Scheduler::Current();
    return !s || s->IsFinished(*this);
}

bool RoutineHandle::await_ready() const noexcept { return !empty() && finished(); }

bool Routine::StartAndWait::await_ready() noexcept {
    Scheduler* s = Scheduler::Current();
    if (!s) return true;
    started = s->Start(s->OwnerOfRunning(), std::move(*routine));
    return started.finished();
}

void Routine::StartAndWait::await_suspend(Handle h) noexcept {
    routine_detail::Suspend(h.promise().slot, {WaitKind::OtherRoutine, 0, nullptr, nullptr, started});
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

Scheduler::Scheduler(Clock& clock) : clock_(clock), id_(g_nextId++) {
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
            Unlink(i);
            slots_[i].live = false;
            slots_[i].handle.destroy();
        }
    }
    if (g_current == this) g_current = nullptr;
    std::erase(LiveSchedulers(), this);
}

Scheduler* Scheduler::Current() { return g_current; }
void Scheduler::MakeCurrent() { g_current = this; }

RoutineOwner* Scheduler::OwnerOfRunning() const {
    return runningStack_.empty() ? nullptr : slots_[runningStack_.back()].owner;
}

RoutineHandle Scheduler::Start(RoutineOwner* owner, Routine routine) {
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
    const RoutineHandle handle(index, s.generation, id_);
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
    ++s.generation;
    ++deadInOrder_;
    Routine::Handle h = s.handle;
    s.handle = {};
    Unlink(index);
    s.owner = nullptr;
    free_.push_back(index);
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
            const std::uint32_t next = slots_[i].nextOfOwner;
            stop(i);
            i = next;
        }
    }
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
    s.wait = request;
    s.sinceFrame = clock_.frameCount;
    s.sincePhysicsStep = clock_.physicsStepCount;
    if (request.kind == WaitKind::ScaledSeconds) s.until = clock_.time + request.seconds;
    if (request.kind == WaitKind::UnscaledSeconds) s.until = clock_.unscaledTime + request.seconds;
    // An end-of-frame wait made during the end-of-frame pass belongs to the next frame.
    if (request.kind == WaitKind::EndOfFrame && passPoint_ == WaitKind::EndOfFrame) s.sinceFrame = clock_.frameCount + 1;
}

bool Scheduler::Ready(const Slot& s, WaitKind point) const {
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
            return point == WaitKind::NextFrame && IsFinished(s.wait.other);
        case WaitKind::None:
            return false;
    }
    return false;
}

void Scheduler::ResumeAt(WaitKind point) {
    const WaitKind outer = passPoint_;
    passPoint_ = point;
    ++passDepth_;
    // Routines started during the pass are appended and not visited: they have just run.
    const std::size_t n = order_.size();
    for (std::size_t i = 0; i < n; i += 2) {
        const std::uint32_t index = order_[i];
        const std::uint32_t generation = order_[i + 1];
        const Slot& s = slots_[index];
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
            order_[out++] = order_[i];
            order_[out++] = order_[i + 1];
        }
    }
    order_.resize(out);
    deadInOrder_ = 0;
}

void Scheduler::ResumePhysicsStep() { ResumeAt(WaitKind::PhysicsStep); }
void Scheduler::ResumeFrame() { ResumeAt(WaitKind::NextFrame); }
void Scheduler::ResumeEndOfFrame() { ResumeAt(WaitKind::EndOfFrame); }

}  // namespace engine
