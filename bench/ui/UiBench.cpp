// A frame of the whole game's interface: 8 canvases with 300 elements (images, text, buttons,
// toggles, sliders, a scroll view) and 40 animators, laid out, animated and drawn offscreen.
// The user counter allocs_per_frame counts heap allocations in a steady-state frame (goal 0).
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/app/Headless.h"
#include "engine/app/StandardSystems.h"
#include "engine/assets/Resources.h"
#include "engine/core/SceneObject.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextField.h"
#include "engine/ui/Toggle.h"


using namespace engine;

namespace {

// Build looks up the last canvas by the literal name Canvas7 for its scroll view, so that name has
// to change together with this count.
constexpr int kCanvases = 8;
constexpr int kElements = 300;
constexpr int kAnimators = 40;

// Panels that slide and pulse, a counter that pops, a fade: the kinds of clips the game's screens run.
const char* kController = R"({
  "parameters": [{"name": "Pop", "type": "trigger"}, {"name": "Shown", "type": "bool", "default": true}],
  "clips": [
    {"name": "Pulse", "loop": true, "length": 1,
     "curves": [{"property": "scale.x", "interpolation": "smooth", "keys": [[0, 1], [0.5, 1.2], [1, 1]]},
                {"property": "scale.y", "interpolation": "smooth", "keys": [[0, 1], [0.5, 1.2], [1, 1]]}]},
    {"name": "Slide", "loop": true, "length": 2,
     "curves": [{"property": "anchoredPosition.x", "keys": [[0, -40], [1, 40], [2, -40]]},
                {"property": "alpha", "keys": [[0, 1], [1, 0.5], [2, 1]]}],
     "events": [{"time": 2, "function": "Lap"}]},
    {"name": "PopText", "length": 0.3,
     "curves": [{"property": "scale.x", "keys": [[0, 1.4], [0.3, 1]]}]}
  ],
  "layers": [{"name": "Base Layer", "default": "Pulse", "states": [
    {"name": "Pulse", "clip": "Pulse", "transitions": [{"to": "PopText", "conditions": [{"parameter": "Pop"}]}]},
    {"name": "Slide", "clip": "Slide", "unscaledTime": true},
    {"name": "PopText", "clip": "PopText", "transitions": [{"to": "Pulse", "exitTime": 1}]}
  ]}]
})";

// Sits beside each Animator to receive the Lap event at the end of the Slide clip, so that event
// delivery is part of the measured frame. It returns true for Lap and false for other names.
struct Lapper : Component, AnimationEventReceiver {
    ENGINE_COMPONENT(Lapper)
public:
    int laps = 0;
    bool OnAnimationEvent(const AnimationEvent& e) override {
        if (e.functionName != "Lap") return false;
        ++laps;
        return true;
    }
};

// Names built without `"E" + std::to_string(i)`, which GCC 12 misreads as an overlapping copy.
std::string Named(const char* prefix, int i) {
    std::string s(prefix);
    s += std::to_string(i);
    return s;
}

// Owns the sheet and the controller, which the built components refer to through raw pointers. The
// animators themselves belong to the world; the list only lets Measure trigger them.
struct Interface {
    std::unique_ptr<SpriteSheet> sheet;
    std::unique_ptr<AnimatorController> controller;
    std::vector<Animator*> animators;
};

// Fills the world with a fixed layout: every position, size and kind follows from the element's
// index, with no randomness, so runs can be compared.
void Build(HeadlessRun& run, Interface& ui) {
    std::vector<std::uint32_t> pixels(64 * 64, 0xff3366ccu);
    // A single 64x64 texture of one colour holds both sprites side by side, 32x32 each, so panels
    // and buttons draw from the same texture.
    ui.sheet = SpriteSheet::Create(Texture::FromPixels(64, 64, pixels),
                                   {{"Panel", {0, 0, 32, 32}, {0.5f, 0.5f}, std::nullopt},
                                    {"Button", {32, 0, 32, 32}, {0.5f, 0.5f}, std::nullopt}});
    std::string error;
    ui.controller = AnimatorController::FromJson(nlohmann::json::parse(kController), error);
    const Sprite* panelSprite = ui.sheet->Find("Panel");
    const Sprite* buttonSprite = ui.sheet->Find("Button");
    World& w = run.world();
    int made = 0;
    for (int c = 0; c < kCanvases; ++c) {
        SceneObject* root = w.CreateObject(Named("Canvas", c));
        root->AddComponent<Canvas>()->SetSortingOrder(c);
        // Shares out the remainder: 300 / 8 is 37 with 4 left over, so canvases 0 to 3 get 38
        // elements and canvases 4 to 7 get 37, which makes 300 again.
        const int share = kElements / kCanvases + (c < kElements % kCanvases ? 1 : 0);
        SceneObject* panel = nullptr;
        for (int i = 0; i < share; ++i, ++made) {
            // Elements hang under the latest panel, except every third one, which goes on the
            // canvas root. Panels appear at i = 0, 6, 12, all multiples of 3, so a panel is never
            // nested in another: 1 and 2 go under panel 0, 3 on the root, 4 and 5 under panel 0,
            // and 6 starts the next panel.
            Transform* parent = panel && i % 3 != 0 ? &panel->transform() : &root->transform();
            SceneObject* o = w.CreateObject(Named("E", made), parent);
            auto& r = RectTransform::Ensure(*o);
            // Anchors spread over a grid of 5 columns and 7 rows from 0 to 1. Both corners get the
            // same anchor, so the size delta below is the element's actual size and does not
            // stretch with the parent.
            const Vec2 anchor{static_cast<float>(i % 5) / 4.0f, static_cast<float>(i % 7) / 6.0f};
            r.SetAnchors(anchor, anchor);
            r.SetSizeDelta({120.0f + static_cast<float>(i % 4) * 30.0f, 60});
            // Scatters the elements repeatably: x runs from -200 to 199 and y from -150 to 149.
            // For i = 8 this gives 296 - 200 = 96 and 424 % 300 - 150 = -26.
            r.SetAnchoredPosition({static_cast<float>((i * 37) % 400) - 200, static_cast<float>((i * 53) % 300) - 150});
            switch (i % 6) {
                case 0: {
                    o->AddComponent<Image>()->SetSprite(panelSprite);
                    // From here on this panel is the parent for the elements that follow on the
                    // same canvas.
                    panel = o;
                    break;
                }
                case 1: {
                    auto* t = o->AddComponent<TextField>();
                    t->SetFontSize(36);
                    // In this case i is 1, 7, 13, 19 and so on, so i % 4 alternates between 1 and
                    // 3 and the two texts take turns. Both carry markup, which brings tag parsing
                    // into the load.
                    t->SetText(i % 4 == 1 ? "Score <b>120</b>" : "<color=#ffcc00>Best</color> 300");
                    break;
                }
                case 2:
                    o->AddComponent<Image>()->SetSprite(buttonSprite);
                    o->AddComponent<Button>()->onClick().AddListener([] {});
                    break;
                case 3: {
                    o->AddComponent<Image>();
                    SceneObject* mark = w.CreateObject("Checkmark", &o->transform());
                    RectTransform::Ensure(*mark).SetSizeDelta({40, 40});
                    mark->AddComponent<Image>();
                    o->AddComponent<Toggle>()->SetIsOn(i % 2 == 0);
                    break;
                }
                case 4: {
                    o->AddComponent<Image>();
                    SceneObject* fill = w.CreateObject("Fill", &o->transform());
                    auto& fr = RectTransform::Ensure(*fill);
                    fr.SetSizeDelta({0, 0});
                    fill->AddComponent<Image>();
                    auto* s = o->AddComponent<Slider>();
                    s->SetFillRect(&fr);
                    s->SetValue(0.6f);
                    break;
                }
                default:
                    // Remainder 5: an image without a sprite at 80% opacity, so some of the
                    // interface is translucent.
                    o->AddComponent<Image>()->SetColor({1, 1, 1, 0.8f});
                    break;
            }
        }
    }
    // A scroll view of pages on the last canvas, as the shop has.
    SceneObject* window = w.CreateObject("Panel", &w.Find("Canvas7")->transform());
    RectTransform::Ensure(*window).SetSizeDelta({800, 400});
    SceneObject* row = w.CreateObject("ScrollPanel", &window->transform());
    // The row is three times as wide as its 800 unit window, which gives the view something to
    // scroll.
    RectTransform::Ensure(*row).SetSizeDelta({2400, 400});
    window->AddComponent<ScrollView>();

    // Animators on the first elements of every canvas.
    for (int i = 0; i < made && static_cast<int>(ui.animators.size()) < kAnimators; i += kElements / kAnimators) {
        // The stride is 300 / 40 = 7, so the elements are E0, E7, E14 up to E273. Those 40 steps
        // fit within the 300 elements, and being spread out they reach every canvas.
        SceneObject* o = w.Find(Named("E", i));
        if (!o) continue;
        o->AddComponent<Lapper>();
        auto* a = o->AddComponent<Animator>();
        a->SetController(ui.controller.get());
        // The size is read before the push, so animators 1, 4, 7 up to 37 start in Slide and the
        // rest in the default Pulse. Slide has no transitions, so these keep sliding while the
        // others can pop.
        if (ui.animators.size() % 3 == 1) a->Play("Slide", 0);
        ui.animators.push_back(a);
    }
}

// Both benchmarks run through here. With draw set, a render is requested before each step; without
// it, the interface's draw list is built by hand after the step, so the cost of the list is
// measured without the pixels.
void Measure(benchmark::State& state, bool draw) {
    RegisterEngineComponents();
    AppConfig config;
    config.width = 1920;
    config.height = 1080;
    config.assets = FLAPSTRIKE_ASSET_DIR;
    HeadlessRun run(config);
    InstallStandardSystems(run.app());
    Interface ui;
    Build(run, ui);
    EventSystem* events = run.app().GetSystem<EventSystem>();
    UiDrawList list;
    // Every 45th frame triggers the next animator in turn: n = 0 pops animator 0, n = 45 animator
    // 1, n = 90 animator 2, and after 1800 frames it starts over.
    auto frame = [&](long long n) {
        // A counter pops now and then, as the in-round texts do.
        if (n % 45 == 0) ui.animators[static_cast<std::size_t>(n / 45) % ui.animators.size()]->SetTrigger("Pop");
        if (draw) run.app().RequestRender();
        run.Step();
        if (!draw) events->BuildDrawList(list, events->view());
    };
    // The measured loop counts from 0 again, so it repeats the pops the warm-up has already been
    // through.
    for (long long n = 0; n < 240; ++n) frame(n);  // warm up caches, pools and text textures
    long long frames = 0;
    // Read after the warm-up, so that one-time allocations stay out of the steady-state figure.
    const long long before = bench::AllocationCount();
    for (auto _ : state) frame(frames++);
    // Already divided by the frames counted here, so the counter carries no averaging flag; adding
    // one would divide twice.
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(frames));
    // The drawn run reports the event system's own list, the other run the local list it filled
    // itself.
    state.counters["draw_items"] = static_cast<double>(draw ? events->drawList().size() : list.size());
    if (RenderSystem* r = run.app().GetSystem<RenderSystem>(); r && draw) {
        state.counters["queue_items"] = static_cast<double>(r->stats().items);
    }
}

}  // namespace

// Layout, input, animators and the interface's draw list, without the render system's pixels.
static void BM_InterfaceFrameLogic(benchmark::State& state) { Measure(state, false); }
BENCHMARK(BM_InterfaceFrameLogic)->Unit(benchmark::kMicrosecond);

// The same frame drawn offscreen through the render system.
static void BM_InterfaceFrameDrawnOffscreen(benchmark::State& state) { Measure(state, true); }
BENCHMARK(BM_InterfaceFrameDrawnOffscreen)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
