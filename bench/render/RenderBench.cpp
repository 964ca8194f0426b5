// One drawn frame of 500 sprites into the offscreen target (the headless screenshot path), and the
// part of it that is the engine's own: submitting and sorting those sprites.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/app/Headless.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"

using namespace engine;

namespace {

// Times two things over the same scene of one camera and 500 sprites cut from one small generated
// sheet. The first benchmark steps a headless app with a render system added, so its figure covers
// the whole step. The second adds no render system and never steps: it fills and sorts a queue
// straight from the scene's sprite renderers.
constexpr int kSprites = 500;

std::unique_ptr<SpriteSheet> MakeSheet() {
    // Four 64 x 64 sprites with soft edges, like packed art.
    std::vector<std::uint32_t> px(256 * 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 256; ++x) {
            const int dx = x % 64 - 32, dy = y - 32;
            // Fully opaque within 30 pixels of the cell's centre and fully clear outside; bits 16
            // to 23 tell the cells apart, so x = 130 falls in cell 2 and gets 0x80.
            const std::uint32_t a = dx * dx + dy * dy < 900 ? 0xff : 0x00;
            px[static_cast<std::size_t>(y * 256 + x)] = (a << 24) | (0x40u * static_cast<std::uint32_t>(x / 64) << 16) | 0x8080u;
        }
    }
    std::vector<SpriteDef> defs;
    const char* names[] = {"S0", "S1", "S2", "S3"};
    for (int i = 0; i < 4; ++i) defs.push_back({names[i], {64.0f * static_cast<float>(i), 0, 64, 64}, {0.5f, 0.5f}, {}});
    return SpriteSheet::Create(Texture::FromPixels(256, 64, px), defs, 100);
}

void Scene(HeadlessRun& run, const SpriteSheet& sheet) {
    SceneObject* cam = run.world().CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform().SetPosition({0, 0, -10});
    cam->AddComponent<Camera>();
    for (int i = 0; i < kSprites; ++i) {
        SceneObject* o = run.world().CreateObject("Sprite");
        // 13 shares no factor with 500, so each sprite gets its own x: i = 40 gives 520 % 500 =
        // 20, hence -8.26.
        o->transform().SetPosition({-9.0f + 0.037f * static_cast<float>((i * 13) % 500), -5.0f + 0.02f * static_cast<float>(i), 0});
        o->transform().SetEulerAngles({0, 0, static_cast<float>((i * 37) % 360)});
        auto* r = o->AddComponent<SpriteRenderer>();
        r->SetSprite(sheet.at(static_cast<std::size_t>(i % 4)));
        // Neighbouring sprites get different orders, so they are not submitted in sorted order.
        r->SetSortingOrder(i % 7);
    }
}

}  // namespace

static void BM_RenderFrame500SpritesOffscreen(benchmark::State& state) {
    // Declared before the run, so it is destroyed after the objects that were given its sprites.
    auto sheet = MakeSheet();
    HeadlessRun run;
    auto* render = run.app().AddSystem(std::make_unique<RenderSystem>());
    Scene(run, *sheet);
    run.app().RequestRender();
    run.Step();  // textures uploaded, target made
    for (auto _ : state) {
        run.app().RequestRender();
        run.Step();
    }
    state.counters["sprites"] = static_cast<double>(render->stats().drawn);
    state.counters["draw_calls"] = static_cast<double>(render->stats().batches);
}
BENCHMARK(BM_RenderFrame500SpritesOffscreen)->Unit(benchmark::kMillisecond);

static void BM_SubmitAndSort500Sprites(benchmark::State& state) {
    auto sheet = MakeSheet();
    HeadlessRun run;
    Scene(run, *sheet);
    RenderQueue queue;
    for (auto _ : state) {
        // Without this the sprites of earlier iterations would pile up, and the size reported
        // below would count them all.
        queue.Clear();
        SpriteRenderer::SubmitAll(run.app().context(), queue);
        benchmark::DoNotOptimize(queue.Sorted().data());
    }
    state.counters["sprites"] = static_cast<double>(queue.size());
}
BENCHMARK(BM_SubmitAndSort500Sprites)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
