// Which application the static facades read: the one whose frame runs, the newest outside frames,
// the outer one again once a nested one ends; each application's routines on its own clock and
// frame pool whichever application is in use; and the settings and lists that belong to no system
// (main camera, scroll views, font metrics, listener volume, text scale, reduced motion) kept by
// each application for itself; and each application drawing only its own sprites and canvases.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/app/Headless.h"
#include "engine/app/StandardSystems.h"
#include "engine/audio/AudioSource.h"
#include "engine/base/Context.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/routine/Scheduler.h"
#include "engine/routine/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/FontMetrics.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/TextField.h"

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

namespace {

// Every glyph as wide as its size, so a laid-out width tells which metrics measured it.
struct SquareMetrics : FontMetrics {
    float Width(std::string_view, bool, float size, std::string_view utf8) override {
        return size * static_cast<float>(utf8.size());
    }
    float LineHeight(std::string_view, bool, float size) override { return size; }
    float Ascent(std::string_view, bool, float size) override { return size; }
};

// What the facades and one application's components see of the application's own settings.
struct Seen {
    Camera* mainCamera;
    std::size_t cameras;
    FontMetrics* metrics;
    float volume;
    float textScale;
    bool reduceMotion;
    bool multiTouch;
    std::size_t scrollViews;

    bool operator==(const Seen&) const = default;
    friend void PrintTo(const Seen& s, std::ostream* out) {
        *out << "{camera " << s.mainCamera << " of " << s.cameras << ", metrics " << s.metrics << ", volume "
             << s.volume << ", text x" << s.textScale << ", reduce motion " << s.reduceMotion << ", multi-touch "
             << s.multiTouch << ", scroll views " << s.scrollViews << "}";
    }
};

Seen SeenNow() {
    const Context* c = Context::Current();
    return {Camera::main(),          Camera::all().size(),         &FontMetrics::Current(),
            AudioListener::volume(), TextField::sizeScale(),       AnimationClip::reduceMotion(),
            Input::multiTouch(),     c ? c->scrollViews.size() : 0};
}

Seen SeenBy(Context& context) {
    Context::Use use(context);
    return SeenNow();
}

TextField* AddText(HeadlessRun& run) {
    auto* text = run.world().CreateObject("Text")->AddComponent<TextField>();
    text->SetWordWrap(false);
    text->SetFontSize(10);
    text->SetText("abcd");
    return text;
}

}  // namespace

TEST(Context, EachApplicationKeepsItsOwnCameraScrollViewsAndSettings) {
    ASSERT_EQ(Context::Current(), nullptr);
    const Seen outside = SeenNow();
    HeadlessRun a;
    HeadlessRun b;
    SquareMetrics square;
    Camera* cameraOfA = nullptr;
    TextField* textOfA = AddText(a);
    TextField* textOfB = AddText(b);
    {
        Context::Use useA(a.app().context());
        SceneObject* camera = a.world().CreateObject("Main Camera");
        camera->SetTag(Camera::kMainCameraTag);
        cameraOfA = camera->AddComponent<Camera>();
        a.world().CreateObject("Scroll")->AddComponent<ScrollView>();
        FontMetrics::SetCurrent(&square);
        AudioListener::SetVolume(0.25f);
        TextField::SetSizeScale(1.5f);
        AnimationClip::SetReduceMotion(true);
        Input::SetMultiTouch(true);
    }
    EXPECT_EQ(SeenBy(a.app().context()), (Seen{cameraOfA, 1, &square, 0.25f, 1.5f, true, true, 1}));
    EXPECT_EQ(Camera::MainOf(a.app().context()), cameraOfA);
    // B, in use all along, has none of it: it sees what code outside every application sees.
    const Seen defaults{nullptr, 0, outside.metrics, 1, 1, false, false, 0};
    EXPECT_EQ(outside, defaults);
    EXPECT_EQ(SeenBy(b.app().context()), defaults);
    EXPECT_EQ(Camera::MainOf(b.app().context()), nullptr);

    // The components read their own application's settings whichever one is in use: A's text is
    // measured by the square metrics at one and a half times its size, B's by the fonts at its own.
    EXPECT_FLOAT_EQ(textOfA->layout().width, 4 * 10 * 1.5f);
    EXPECT_FLOAT_EQ(textOfB->layout().width,
                    FontMetrics::Of(b.app().context()).Width(textOfB->font(), false, 10, "abcd"));
    EXPECT_EQ(Context::Current(), &b.app().context());
}

namespace {

// An application with the standard systems, a main camera, `sprites` sprites and a canvas holding
// `images` images, all on screen.
struct DrawingRun {
    HeadlessRun run;
    RenderSystem* render = nullptr;

    DrawingRun(const Sprite& sprite, int sprites, int images) {
        InstallStandardSystems(run.app());
        render = run.app().GetSystem<RenderSystem>();
        Context::Use use(run.app().context());
        SceneObject* camera = run.world().CreateObject("Main Camera");
        camera->SetTag(Camera::kMainCameraTag);
        camera->transform().SetPosition({0, 0, -10});
        camera->AddComponent<Camera>();
        for (int i = 0; i < sprites; ++i) {
            SceneObject* o = run.world().CreateObject("Sprite");
            o->transform().SetPosition({static_cast<float>(i), 0, 0});
            o->AddComponent<SpriteRenderer>()->SetSprite(&sprite);
        }
        SceneObject* canvas = run.world().CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        for (int i = 0; i < images; ++i) {
            SceneObject* o = run.world().CreateObject("Image", &canvas->transform());
            RectTransform::Ensure(*o).SetSizeDelta({100, 100});
            o->AddComponent<Image>();
        }
    }

    // What its next drawn frame submits.
    std::size_t DrawnItems() {
        run.app().RequestRender();
        run.Step();
        return render->stats().items;
    }
};

}  // namespace

TEST(Context, EachApplicationDrawsOnlyItsOwnSpritesAndCanvases) {
    auto sheet = SpriteSheet::Create(Texture::FromPixels(4, 4, std::vector<std::uint32_t>(16, 0xffffffffu)),
                                     {{"Square", {0, 0, 4, 4}, {0.5f, 0.5f}, {}}}, 4);
    const Sprite& square = *sheet->at(0);
    DrawingRun a(square, 2, 1);
    auto b = std::make_unique<DrawingRun>(square, 3, 2);
    Context& ofA = a.run.app().context();
    Context& ofB = b->run.app().context();
    EXPECT_EQ(SpriteRenderer::liveCount(ofA), 2u);
    EXPECT_EQ(SpriteRenderer::liveCount(ofB), 3u);
    EXPECT_EQ(ofA.canvases.size(), 1u);
    EXPECT_EQ(ofB.canvases.size(), 1u);
    // Frames of the two interleave; each submits its own sprites and images and nothing of the other.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(a.DrawnItems(), 2u + 1u);
        EXPECT_EQ(b->DrawnItems(), 3u + 2u);
    }
    // Hidden in B, a sprite leaves A as it is.
    ofB.sprites.list.front()->object().SetActive(false);
    EXPECT_EQ(b->DrawnItems(), 2u + 2u);
    EXPECT_EQ(a.DrawnItems(), 2u + 1u);
    b.reset();
    EXPECT_EQ(SpriteRenderer::liveCount(ofA), 2u);
    EXPECT_EQ(ofA.canvases.size(), 1u);
    EXPECT_EQ(a.DrawnItems(), 2u + 1u);
    // One made after B is gone starts with nothing of either.
    DrawingRun c(square, 1, 0);
    EXPECT_EQ(c.DrawnItems(), 1u);
    EXPECT_EQ(a.DrawnItems(), 2u + 1u);
}
