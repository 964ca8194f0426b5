// Which application the static facades read: the one whose frame runs, the newest outside frames,
// the outer one again once a nested one ends; and each application's routines on its own clock and
// frame pool whichever application is in use.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/app/Headless.h"
#include "engine/base/Context.h"
#include "engine/input/Input.h"
#include "engine/routine/Scheduler.h"
#include "engine/routine/Time.h"

using namespace engine;

namespace {

// Notes what the facades say from inside its application's frames.
class Reader : public Component {
    ENGINE_COMPONENT(Reader)
public:
    std::vector<float> deltas;
    std::vector<float> pointerX;
    std::vector<Application*> apps;
    int ticks = 0;

    void OnUpdate() override {
        deltas.push_back(Time::deltaTime());
        pointerX.push_back(Input::pointerPosition().x);
        apps.push_back(Application::Current());
    }
    Routine TickEvery(float seconds) {
        for (;;) {
            co_await Seconds(seconds);
            ++ticks;
        }
    }
};

Reader* AddReader(HeadlessRun& run) { return run.world().CreateObject("Reader")->AddComponent<Reader>(); }

}  // namespace

TEST(Context, InterleavedApplicationsEachReadTheirOwnFrame) {
    HeadlessRun a;
    Reader* inA = AddReader(a);
    HeadlessRun b;  // the newest: in use between frames
    Reader* inB = AddReader(b);
    EXPECT_EQ(Application::Current(), &b.app());
    inA->StartRoutine(inA->TickEvery(0.25f));
    inB->StartRoutine(inB->TickEvery(0.25f));

    a.PointerMove(10, 0);
    b.PointerMove(20, 0);
    for (int i = 0; i < 4; ++i) {
        a.Step(1, 0.1f);
        b.Step(1, 0.05f);
    }
    ASSERT_EQ(inA->deltas.size(), 4u);
    ASSERT_EQ(inB->deltas.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(inA->deltas[i], 0.1f);
        EXPECT_FLOAT_EQ(inB->deltas[i], 0.05f);
        EXPECT_FLOAT_EQ(inA->pointerX[i], 10);
        EXPECT_FLOAT_EQ(inB->pointerX[i], 20);
        EXPECT_EQ(inA->apps[i], &a.app());
        EXPECT_EQ(inB->apps[i], &b.app());
    }
    // 0.4 s of A's clock holds one quarter second tick, 0.2 s of B's none.
    EXPECT_EQ(inA->ticks, 1);
    EXPECT_EQ(inB->ticks, 0);
    EXPECT_EQ(Application::Current(), &b.app());
    EXPECT_EQ(a.app().clock().frameCount, 4u);
    EXPECT_EQ(b.app().clock().frameCount, 4u);
}

TEST(Context, ANestedRunEndsAndTheOuterOneIsInUseAgain) {
    HeadlessRun outer;
    Time::SetTimeScale(0.5f);
    outer.Step(1, 0.1f);
    Application* seenInside = nullptr;
    float scaleInside = -1;
    outer.app().SetBeforeFrame([&](Application&) {
        if (seenInside) return;
        // A run started from inside the outer one's frame, as a tool or a test would start one.
        HeadlessRun inner;
        inner.Step(2, 0.1f);
        seenInside = Application::Current();
        scaleInside = Time::timeScale();
        EXPECT_EQ(seenInside, &inner.app());
    });
    outer.Step(1, 0.1f);
    EXPECT_NE(seenInside, nullptr);
    EXPECT_FLOAT_EQ(scaleInside, 1);
    // Back in the outer frame and after it: the outer one's clock, scale and application.
    EXPECT_EQ(Application::Current(), &outer.app());
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.05f);
    EXPECT_EQ(Time::frameCount(), 2u);
    outer.app().SetBeforeFrame(nullptr);
}

TEST(Context, AnApplicationEndingOutOfTurnLeavesTheNewerOneInUse) {
    auto older = std::make_unique<HeadlessRun>();
    {
        HeadlessRun newer;
        older.reset();
        EXPECT_EQ(Context::Current(), &newer.app().context());
        newer.Step(1, 0.1f);
        EXPECT_EQ(Application::Current(), &newer.app());
    }
    EXPECT_EQ(Context::Current(), nullptr);
    EXPECT_EQ(Application::Current(), nullptr);
    // Outside every application time stands still and nothing is pressed.
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0);
    EXPECT_FALSE(Input::GetPointer());
}

TEST(Context, RoutineFramesComeFromAndGoBackToTheirOwnApplicationsPool) {
    HeadlessRun a;
    Reader* inA = AddReader(a);
    HeadlessRun b;
    const std::size_t bInUse = routine_detail::PooledFramesInUse();
    std::size_t aInUse = 0;
    RoutineHandle h;
    {
        Context::Use useA(a.app().context());
        aInUse = routine_detail::PooledFramesInUse();
        h = inA->StartRoutine(inA->TickEvery(1));
        EXPECT_EQ(routine_detail::PooledFramesInUse(), aInUse + 1);
    }
    EXPECT_EQ(routine_detail::PooledFramesInUse(), bInUse);
    // Stopped while B is in use, the frame still goes back to A's pool.
    inA->StopRoutine(h);
    EXPECT_EQ(routine_detail::PooledFramesInUse(), bInUse);
    Context::Use useA(a.app().context());
    EXPECT_EQ(routine_detail::PooledFramesInUse(), aInUse);
    EXPECT_EQ(routine_detail::FramesFromHeap(), 0u);
}
