/*
 * Checks how coroutine routines owned by a component start, wait, resume and stop as frames are
 * stepped. Tests start them through StartRoutine, advance time with run.Step and read the outcome
 * from counters, a progress number, the shared journal and the returned handles. Starting runs a
 * routine up to its first wait, so a routine that counts once per frame is already at 1 before any
 * step. Stopping is tested from outside, from inside the routine itself and by destroying the
 * owner.
 */
#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/app/Headless.h"
#include "engine/routine/Scheduler.h"

using namespace engine;
using Lines = std::vector<std::string>;

namespace {

// Runs routines and notes where in the frame they resume.
struct Runner : Component {
    ENGINE_COMPONENT(Runner)
public:
    int steps = 0;
    bool flag = false;
    int progress = 0;
    void OnPhysicsStep() override {
        ++steps;
        if (logHooks) Journal().push_back("physics-hook");
    }
    void OnUpdate() override {
        if (logHooks) Journal().push_back("update");
    }
    void OnLateUpdate() override {
        if (logHooks) Journal().push_back("late");
    }
    // Off by default, so journals hold only what the routines write unless a test wants to see the
    // hooks around them.
    bool logHooks = false;

    Routine Note(std::string text) {
        Journal().push_back(text + ".begin");
        co_await NextFrame();
        Journal().push_back(text + ".frame");
    }
    template <class W>
    Routine WaitThen(W wait, std::string text) {
        co_await wait;
        Journal().push_back(text);
    }
    // The counter belongs to the caller and is written on every resume, so it must outlive the
    // routine or the routine must be stopped first.
    Routine Counter(int* counter) {
        for (;;) {
            ++*counter;
            co_await NextFrame();
        }
    }
    Routine Child() {
        progress = 1;
        co_await Seconds(0.1f);
        progress = 2;
    }
    Routine ParentAwaitingChild() {
        co_await Child();  // started on this component, awaited
        progress = 3;
    }
    Routine Instant() {
        // Finishes without a single wait, so it is already over when StartRoutine returns.
        progress = 10;
        co_return;
    }
    Routine AwaitHandle(RoutineHandle h) {
        co_await h;
        Journal().push_back("after-handle");
    }
    Routine StopsItself() {
        progress = 1;
        // The stop does not cut off the code that is running. Control comes back here and the
        // routine ends at the following wait.
        StopAllRoutines();
        co_await NextFrame();
        progress = 2;  // never reached
    }
};

class Routines : public ::testing::Test {
protected:
    void SetUp() override { Journal().clear(); }
    HeadlessRun run;
    // Uses run in its initializer, so it has to stay declared after it: members are initialized in
    // declaration order.
    Runner* runner = run.world().CreateObject("R")->AddComponent<Runner>();
    static constexpr float kStep = 0.02f;  // one physics step per frame
};

}  // namespace

TEST_F(Routines, StartRunsSynchronouslyToTheFirstWait) {
    runner->StartRoutine(runner->Note("a"));
    EXPECT_EQ(Journal(), (Lines{"a.begin"}));
    run.Step(1, kStep);
    EXPECT_EQ(Journal(), (Lines{"a.begin", "a.frame"}));
}

TEST_F(Routines, EachWaitResumesAtItsPointOfTheFrame) {
    run.Step(1, kStep);  // first-frame hooks done
    runner->logHooks = true;
    // All three are started between frames and resume within the same step. Each follows the
    // matching hook: the physics wait after the physics hook, the frame wait after update and the
    // end-of-frame wait after late update.
    runner->StartRoutine(runner->WaitThen(NextPhysicsStep(), "physics-wait"));
    runner->StartRoutine(runner->WaitThen(NextFrame(), "frame-wait"));
    runner->StartRoutine(runner->WaitThen(EndOfFrame(), "eof-wait"));
    run.Step(1, kStep);
    EXPECT_EQ(Journal(), (Lines{"physics-hook", "physics-wait", "update", "frame-wait", "late", "eof-wait"}));
}

TEST_F(Routines, SecondsScaledUnscaledAndTimeScaleZero) {
    int scaledAt = -1, unscaledAt = -1;
    auto mark = [&](Seconds s, int* at) -> Routine {
        co_await s;
        *at = static_cast<int>(Time::frameCount());
    };
    auto markUnscaled = [&](UnscaledSeconds s, int* at) -> Routine {
        co_await s;
        *at = static_cast<int>(Time::frameCount());
    };
    runner->StartRoutine(mark(Seconds(0.5f), &scaledAt));
    runner->StartRoutine(markUnscaled(UnscaledSeconds(0.5f), &unscaledAt));
    // Both clocks stand at 0.2 s after these two frames. At time scale 0 only the unscaled one
    // moves, reaching 0.5 s in frame 5.
    run.Step(2, 0.1f);
    Time::SetTimeScale(0);
    const int stepsBefore = runner->steps;
    run.Step(5, 0.1f);
    EXPECT_EQ(scaledAt, -1);  // frozen
    EXPECT_EQ(unscaledAt, 5);  // real time went on
    EXPECT_EQ(runner->steps, stepsBefore);  // no physics at time scale 0
    // Frames 3 to 7 added no scaled time. Frames 8 and 9 bring it to 0.4 s and frame 10 to 0.5 s,
    // when the scaled wait ends.
    Time::SetTimeScale(1);
    run.Step(2, 0.1f);
    EXPECT_EQ(scaledAt, -1);  // 0.4 s of scaled time so far
    run.Step(1, 0.1f);
    EXPECT_EQ(scaledAt, 10);
}

TEST_F(Routines, ConditionIsTestedOncePerFrame) {
    int tests = 0;
    bool resumed = false;
    // The coroutine reaches its captures through the lambda object, so the lambda is kept in a
    // named local that lives as long as the routine is needed.
    auto r = [&]() -> Routine {
        co_await Until([&] {
            ++tests;
            return runner->flag;
        });
        resumed = true;
    };
    runner->StartRoutine(r());
    // Three steps give exactly three tests, so the condition is not tested when the routine
    // starts. The fourth test sees the flag and the routine resumes in that same step.
    run.Step(3, kStep);
    EXPECT_EQ(tests, 3);
    runner->flag = true;
    run.Step(1, kStep);
    EXPECT_TRUE(resumed);
    EXPECT_EQ(tests, 4);
}

TEST_F(Routines, AwaitingRoutinesAndHandles) {
    // A routine awaited inside another is started on the same component.
    RoutineHandle parent = runner->StartRoutine(runner->ParentAwaitingChild());
    // Starting the parent runs straight on into the child up to the child's first wait.
    EXPECT_EQ(runner->progress, 1);
    // Four frames of 0.02 s make 0.08 s, still short of the child's 0.1 s.
    run.Step(4, kStep);
    EXPECT_EQ(runner->progress, 1);
    run.Step(1, kStep);  // 0.1 s: the child ends and its parent goes on in the same frame
    EXPECT_EQ(runner->progress, 3);
    EXPECT_TRUE(parent.finished());

    // A routine that ends at once hands back a finished handle; awaiting it does not wait.
    RoutineHandle done = runner->StartRoutine(runner->Instant());
    EXPECT_TRUE(done.finished());
    runner->StartRoutine(runner->AwaitHandle(done));
    EXPECT_EQ(Journal(), (Lines{"after-handle"}));

    // An empty handle is one frame.
    Journal().clear();
    runner->StartRoutine(runner->AwaitHandle(RoutineHandle()));
    EXPECT_TRUE(Journal().empty());
    run.Step(1, kStep);
    EXPECT_EQ(Journal(), (Lines{"after-handle"}));

    // A handle from elsewhere: resumes when that routine is stopped.
    Journal().clear();
    int n = 0;
    // This routine does not end by itself, so only the stop below can release the one waiting for
    // it.
    RoutineHandle endless = runner->StartRoutine(runner->Counter(&n));
    runner->StartRoutine(runner->AwaitHandle(endless));
    run.Step(2, kStep);
    EXPECT_TRUE(Journal().empty());
    runner->StopRoutine(endless);
    run.Step(1, kStep);
    EXPECT_EQ(Journal(), (Lines{"after-handle"}));
}

TEST_F(Routines, StopOneAndStopAllOfOneComponentOnly) {
    auto* other = run.world().CreateObject("Other")->AddComponent<Runner>();
    int a = 0, b = 0, c = 0;
    RoutineHandle ha = runner->StartRoutine(runner->Counter(&a));
    RoutineHandle hb = runner->StartRoutine(runner->Counter(&b));
    RoutineHandle hc = other->StartRoutine(other->Counter(&c));
    runner->StopRoutine(ha);
    run.Step(2, kStep);
    // a was counted once at its start and then stopped. b had its start and two frames, which
    // makes 3.
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 3);
    runner->StopAllRoutines();
    run.Step(2, kStep);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(c, 5);  // another component's routine keeps running
    EXPECT_TRUE(ha.finished());
    EXPECT_TRUE(hb.finished());
    EXPECT_FALSE(hc.finished());
}

// Stopping all of one component's routines meets exactly its live ones, however the starts, ends
// and stops of several components interleave and reuse the same slots, one stopping from inside
// its own routine included.
TEST_F(Routines, StopAllMeetsExactlyTheOwnersLiveRoutinesAsSlotsAreReused) {
    // Three components share the scheduler, so stopping one owner's routines could wrongly hit, or
    // miss, routines whose slots were used by another owner before.
    Runner* owners[] = {runner, run.world().CreateObject("B")->AddComponent<Runner>(),
                        run.world().CreateObject("C")->AddComponent<Runner>()};
    struct Started {
        int owner;
        RoutineHandle handle;
        int count = 0;
    };
    std::vector<Started> all;
    // The routines keep pointers to the count members, so the vector must not reallocate. Twelve
    // rounds of three starts make 36 entries, which fits into 64.
    all.reserve(64);
    // Captures nothing and takes all it needs as parameters. Lengths run from 1 to 5 frames, so
    // routines also end by themselves in between and free their slots at different times.
    auto ticks = [](int* counter, int frames) -> Routine {
        for (int i = 0; i < frames; ++i) {
            ++*counter;
            co_await NextFrame();
        }
    };
    for (int round = 0; round < 12; ++round) {
        for (int k = 0; k < 3; ++k) {
            // Rotates the order of the owners from round to round; round 1 starts routines for
            // owners 1, 2 and 0.
            const int owner = (round + k) % 3;
            Started& s = all.emplace_back(Started{owner, {}, 0});
            s.handle = owners[owner]->StartRoutine(ticks(&s.count, 1 + (round * 7 + k) % 5));
        }
        // Rounds 3, 7 and 11 stop owners 0, 1 and 2 from inside a routine. Rounds 1, 4 and 10 stop
        // owner 2 from outside. The other rounds only step and skip the checks.
        if (round % 4 == 3) {
            // From inside a routine of the owner it stops: that one ends at its next wait too.
            Runner* stopper = owners[round % 3];
            // The owner is passed as a parameter, not captured, because this temporary lambda is
            // gone by the time a coroutine could resume, while parameters are kept in its frame.
            stopper->StartRoutine([](Runner* r) -> Routine {
                r->StopAllRoutines();
                co_await NextFrame();
                ADD_FAILURE() << "a stopped routine went on";
            }(stopper));
        } else if (round % 3 == 1) {
            owners[(round + 1) % 3]->StopAllRoutines();
        } else {
            run.Step(1, kStep);
            continue;
        }
        // Must test the conditions in the same order as the branches above, so that round 7, which
        // meets both, is checked for the owner that was really stopped.
        const int stoppedOwner = round % 4 == 3 ? round % 3 : (round + 1) % 3;
        std::vector<int> before;
        for (const Started& s : all) before.push_back(s.count);
        run.Step(1, kStep);
        for (std::size_t i = 0; i < all.size(); ++i) {
            const Started& s = all[i];
            if (s.owner == stoppedOwner) {
                EXPECT_TRUE(s.handle.finished()) << "round " << round << ", routine " << i;
                EXPECT_EQ(s.count, before[i]) << "round " << round << ", routine " << i;
            } else if (!s.handle.finished()) {
                EXPECT_EQ(s.count, before[i] + 1) << "round " << round << ", routine " << i;
            }
        }
    }
    for (Runner* r : owners) r->StopAllRoutines();
    for (const Started& s : all) EXPECT_TRUE(s.handle.finished());
}

TEST_F(Routines, StoppingItselfEndsAtTheNextWait) {
    RoutineHandle h = runner->StartRoutine(runner->StopsItself());
    EXPECT_EQ(runner->progress, 1);
    EXPECT_TRUE(h.finished());
    run.Step(2, kStep);
    EXPECT_EQ(runner->progress, 1);
}

TEST_F(Routines, ReusableWaitAndPooledFrames) {
    // One constant wait object is awaited again and again, and each time it must wait the full 0.1
    // s. Ten frames of 0.05 s therefore give 5 loops.
    static const Seconds kTenth(0.1f);
    int loops = 0;
    auto r = [&]() -> Routine {
        for (;;) {
            co_await kTenth;
            ++loops;
        }
    };
    // Taken before the routine starts, so the later comparison shows that stopping returned
    // exactly what this test had used.
    const std::size_t inUse = routine_detail::PooledFramesInUse();
    RoutineHandle h = runner->StartRoutine(r());
    run.Step(10, 0.05f);
    EXPECT_EQ(loops, 5);
    runner->StopRoutine(h);
    // Stopping gives the frame back to the pool.
    EXPECT_EQ(routine_detail::PooledFramesInUse(), inUse);
    EXPECT_EQ(routine_detail::FramesFromHeap(), 0u);
}

TEST_F(Routines, DestroyingTheOwnerStopsItsRoutines) {
    int n = 0;
    RoutineHandle h = runner->StartRoutine(runner->Counter(&n));
    run.world().Destroy(&runner->object());
    run.Step(1, kStep);
    // The owner is destroyed only at the end of that frame, so the count is read after the step
    // and must stay put from here on.
    const int after = n;
    run.Step(3, kStep);
    EXPECT_EQ(n, after);
    EXPECT_TRUE(h.finished());
}
