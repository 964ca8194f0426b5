// Sheets as the art build writes them: sprites whose transparent margins were left out of the
// image draw exactly as the whole sprite did, and sheets marked to load on demand cost no pixels
// until one of their sprites is drawn.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/Headless.h"
#include "engine/assets/Resources.h"
#include "engine/base/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/render/TexturePrefetch.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kForeign = 0xffff00ff;
constexpr int kSpriteW = 40, kSpriteH = 30;
// The sprite's pixels with alpha lie in [kLeft, kLeft + kInnerW) x [kTop, kTop + kInnerH).
constexpr int kLeft = 7, kTop = 5, kInnerW = 22, kInnerH = 17;

// The whole sprite: a soft-edged blob of changing colours in transparent margins.
std::uint32_t SpritePixel(int x, int y) {
    if (x < kLeft || y < kTop || x >= kLeft + kInnerW || y >= kTop + kInnerH) return 0;
    const int ix = x - kLeft, iy = y - kTop;
    const std::uint32_t a = (ix == 0 || iy == 0 || ix == kInnerW - 1 || iy == kInnerH - 1) ? 90u : 255u;
    return a << 24 | static_cast<std::uint32_t>(ix * 11) << 16 | static_cast<std::uint32_t>(iy * 13) << 8 | 0x40u;
}

struct SheetPixels {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
};

// The whole sprite at (x0, y0) of a sheet of other art.
SheetPixels WholeSheet() {
    SheetPixels s{64, 48, std::vector<std::uint32_t>(64 * 48, kForeign)};
    for (int y = 0; y < kSpriteH; ++y)
        for (int x = 0; x < kSpriteW; ++x) s.pixels[static_cast<std::size_t>((y + 9) * s.width + x + 12)] = SpritePixel(x, y);
    return s;
}

// Only the part with alpha, at (1, 2), other art right against it on every side.
SheetPixels TrimmedSheet() {
    SheetPixels s{30, 24, std::vector<std::uint32_t>(30 * 24, kForeign)};
    for (int y = 0; y < kInnerH; ++y)
        for (int x = 0; x < kInnerW; ++x) s.pixels[static_cast<std::size_t>((y + 2) * s.width + x + 1)] = SpritePixel(x + kLeft, y + kTop);
    return s;
}

class SheetDraw : public ::testing::Test {
protected:
    SheetDraw() {
        render = run.app().AddSystem(std::make_unique<RenderSystem>());
        SceneObject* cam = run.world().CreateObject("Main Camera");
        cam->SetTag(Camera::kMainCameraTag);
        cam->transform().SetPosition({0, 0, -10});
        cam->AddComponent<Camera>()->SetBackgroundColor({0.1f, 0.2f, 0.3f, 1});
        renderer = run.world().CreateObject("Shown")->AddComponent<SpriteRenderer>();
    }

    FrameImage Draw(const Sprite* sprite) {
        renderer->SetSprite(sprite);
        render->CaptureNextFrame();
        run.app().RequestRender();
        run.Step();
        EXPECT_TRUE(render->capturedFrame().has_value());
        return render->capturedFrame().value_or(FrameImage{});
    }

    HeadlessRun run{[] {
        AppConfig c;
        c.width = 320;
        c.height = 180;
        return c;
    }()};
    RenderSystem* render = nullptr;
    SpriteRenderer* renderer = nullptr;
};

TEST_F(SheetDraw, ATrimmedSpriteDrawsPixelForPixelAsTheWholeOne) {
    const SheetPixels whole = WholeSheet(), trimmed = TrimmedSheet();
    const auto wholeSheet = SpriteSheet::Create(Texture::FromPixels(whole.width, whole.height, whole.pixels),
                                                {{"Blob", {12, 9, kSpriteW, kSpriteH}, {0.3f, 0.6f}, {}}}, 20);
    SpriteDef cut{"Blob", {1 - kLeft, 2 - kTop, kSpriteW, kSpriteH}, {0.3f, 0.6f}, {}};
    cut.content = PixelRect{1, 2, kInnerW, kInnerH};
    const auto trimmedSheet = SpriteSheet::Create(Texture::FromPixels(trimmed.width, trimmed.height, trimmed.pixels), {cut}, 20);
    const Sprite* a = wholeSheet->at(0);
    const Sprite* b = trimmedSheet->at(0);
    ASSERT_TRUE(b->trimmed());
    EXPECT_EQ(b->size(), a->size()) << "the game sees the whole sprite either way";

    struct Case {
        const char* name;
        Vec3 at;
        float turn;
        Vec3 scale;
        bool flipX;
        Vec4 color;
    } cases[] = {
        {"as it is", {0, 0, 0}, 0, {1, 1, 1}, false, {1, 1, 1, 1}},
        {"off the left edge", {-8.1f, 0.4f, 0}, 0, {1, 1, 1}, false, {1, 1, 1, 1}},
        {"magnified", {0.37f, -0.21f, 0}, 0, {3.3f, 2.6f, 1}, false, {1, 1, 1, 1}},
        {"shrunk", {1, 1, 0}, 0, {0.45f, 0.6f, 1}, false, {1, 1, 1, 1}},
        {"turned", {0.2f, 0.1f, 0}, 33, {2.5f, 2.5f, 1}, false, {1, 1, 1, 1}},
        {"mirrored and turned the other way", {-1, 0.5f, 0}, -71, {1.7f, 1.7f, 1}, true, {1, 1, 1, 1}},
        {"tinted and half transparent", {0.5f, 0, 0}, 12, {2, 2, 1}, false, {0.9f, 0.5f, 0.2f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer->transform().SetPosition(c.at);
        renderer->transform().SetEulerAngles({0, 0, c.turn});
        renderer->transform().SetLocalScale(c.scale);
        renderer->SetFlipX(c.flipX);
        renderer->SetColor(c.color);
        const FrameImage fromWhole = Draw(a);
        const FrameImage fromTrimmed = Draw(b);
        ASSERT_EQ(fromWhole.pixels.size(), fromTrimmed.pixels.size());
        int differing = 0, drawn = 0;
        for (std::size_t i = 0; i < fromWhole.pixels.size(); ++i) {
            differing += fromWhole.pixels[i] != fromTrimmed.pixels[i];
            drawn += fromWhole.pixels[i] != fromWhole.pixels[0];
        }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(drawn, 0) << "the sprite is on the screen";
    }
}

// A sheet folder as the art build writes it.
class SheetFiles : public SheetDraw {
protected:
    SheetFiles() {
        root = fs::temp_directory_path() / ("flapstrike-sheets-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "Art");
        Resources::SetRoot(root);  // the run's own store: it goes with the run
    }
    ~SheetFiles() override {
        TexturePrefetch::DropUnclaimed();
        fs::remove_all(root);
    }

    void WriteSheet(const std::string& name, const SheetPixels& image, bool onDemand, int declaredWidth = 0) {
        FrameImage png;
        png.width = image.width;
        png.height = image.height;
        png.pixels = image.pixels;
        ASSERT_TRUE(png.SavePng(root / "Art" / (name + ".png")));
        std::ofstream index(root / "Art" / (name + ".json"));
        index << R"({"image": ")" << name << R"(.png", "width": )" << (declaredWidth ? declaredWidth : image.width)
              << R"(, "height": )" << image.height << R"(, "pixelsPerUnit": 20, )" << (onDemand ? R"("loadOnDemand": true, )" : "")
              << R"("sprites": [{"name": "Blob", "x": 1, "y": 2, "w": )" << kSpriteW << R"(, "h": )" << kSpriteH
              << R"(, "pivot": [0.3, 0.6], "trim": [)" << kLeft << ", " << kTop << ", " << kInnerW << ", " << kInnerH << "]}]}";
    }

    fs::path root;
};

TEST_F(SheetFiles, AnOnDemandSheetHoldsNoPixelsUntilItIsDrawn) {
    WriteSheet("Now", TrimmedSheet(), false);
    WriteSheet("Later", TrimmedSheet(), true);
    // What a background load decodes ahead: not the sheet that waits to be drawn.
    const std::vector<fs::path> ahead = TexturePrefetch::ImagesNotLoadedUnder(root);
    ASSERT_EQ(ahead.size(), 1u);
    EXPECT_EQ(ahead[0].filename(), "Now.png");

    const SpriteSheet* now = Resources::Load<SpriteSheet>("Art/Now");
    const SpriteSheet* later = Resources::Load<SpriteSheet>("Art/Later");
    ASSERT_NE(now, nullptr);
    ASSERT_NE(later, nullptr);
    EXPECT_TRUE(now->texture().resident());
    EXPECT_FALSE(later->texture().resident());
    EXPECT_EQ(later->texture().width(), 30) << "its size is known from the index";
    const Sprite* blob = later->Find("Blob");
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(blob->rect().w, kSpriteW);
    EXPECT_EQ(blob->content().w, kInnerW);

    // Off the screen it stays undecoded; on it, the offscreen frame waits for its pixels.
    renderer->transform().SetPosition({100, 0, 0});
    Draw(blob);
    EXPECT_FALSE(later->texture().resident());
    renderer->transform().SetPosition({0.3f, -0.2f, 0});
    renderer->transform().SetEulerAngles({0, 0, 20});
    renderer->transform().SetLocalScale({2, 2, 1});
    const FrameImage fromLater = Draw(blob);
    EXPECT_TRUE(later->texture().resident());
    EXPECT_EQ(fromLater.pixels, Draw(now->Find("Blob")).pixels);
}

// However an image is decoded (when loaded, ahead on a worker, or on demand), its texture holds the
// very pixels that were written, every alpha and channel in its place.
TEST_F(SheetFiles, ImagesDecodeToThePixelsTheyWereWrittenWith) {
    FrameImage png;
    png.width = 19;
    png.height = 11;
    for (int i = 0; i < png.width * png.height; ++i) {
        const auto k = static_cast<std::uint32_t>(i);
        png.pixels.push_back((k * 37u % 256u) << 24 | (k * 11u % 256u) << 16 | (k * 5u + 3u) % 256u << 8 | (255u - k % 256u));
    }
    for (const char* name : {"Direct", "Ahead", "Wanted"}) ASSERT_TRUE(png.SavePng(root / "Art" / (std::string(name) + ".png")));
    auto pixelsOf = [](const Texture& t) {
        std::vector<std::uint32_t> out;
        const SDL_Surface* s = t.surface();
        if (!s || s->format->format != SDL_PIXELFORMAT_ARGB8888) return out;
        for (int y = 0; y < s->h; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch);
            out.insert(out.end(), row, row + s->w);
        }
        return out;
    };
    const std::unique_ptr<Texture> direct = Texture::Load(root / "Art" / "Direct.png");
    TexturePrefetch::Begin({root / "Art" / "Ahead.png"});
    const std::unique_ptr<Texture> ahead = Texture::Load(root / "Art" / "Ahead.png");
    const std::unique_ptr<Texture> wanted = Texture::OnDemand(root / "Art" / "Wanted.png", png.width, png.height);
    ASSERT_TRUE(direct && ahead && wanted);
    EXPECT_TRUE(wanted->RequestPixels(true));
    EXPECT_EQ(pixelsOf(*direct), png.pixels);
    EXPECT_EQ(pixelsOf(*ahead), png.pixels);
    EXPECT_EQ(pixelsOf(*wanted), png.pixels);
}

// The scene's unclaimed images are dropped a few frames after it is built; a decode that a texture
// asked for on demand is not, and is not done twice. Dropping everything (the render system going
// away) still frees it, and the texture asks again when it is drawn.
TEST_F(SheetFiles, DroppingThePrefetchKeepsDecodesAskedForOnDemand) {
    WriteSheet("Later", TrimmedSheet(), true);
    const SpriteSheet* later = Resources::Load<SpriteSheet>("Art/Later");
    ASSERT_NE(later, nullptr);
    EXPECT_FALSE(later->texture().RequestPixels());
    TexturePrefetch::DropUnclaimed(true);
    EXPECT_EQ(TexturePrefetch::requested(), 1u);
    EXPECT_TRUE(later->texture().RequestPixels(true));
    EXPECT_EQ(TexturePrefetch::requested(), 1u) << "taken from the kept decode, not asked for again";

    WriteSheet("Other", TrimmedSheet(), true);
    const SpriteSheet* other = Resources::Load<SpriteSheet>("Art/Other");
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->texture().RequestPixels());
    TexturePrefetch::DropUnclaimed();
    EXPECT_EQ(TexturePrefetch::requested(), 0u);
    EXPECT_TRUE(other->texture().RequestPixels(true));
}

TEST_F(SheetFiles, AnOnDemandImageOfTheWrongSizeIsReportedAndNotDrawn) {
    WriteSheet("Wrong", TrimmedSheet(), true, 64);
    const SpriteSheet* wrong = Resources::Load<SpriteSheet>("Art/Wrong");
    ASSERT_NE(wrong, nullptr);
    const FrameImage empty = Draw(nullptr);
    Log::StartCapture();
    Log::ClearCaptured();
    EXPECT_EQ(Draw(wrong->at(0)).pixels, empty.pixels);
    EXPECT_EQ(Draw(wrong->at(0)).pixels, empty.pixels);
    EXPECT_FALSE(wrong->texture().resident());
    EXPECT_EQ(Log::CountCaptured(LogLevel::Error, "not the 64x24 its index says"), 1) << "reported once";
    Log::StopCapture();

    // A sheet whose image is missing does not load at all.
    WriteSheet("Gone", TrimmedSheet(), true);
    fs::remove(root / "Art" / "Gone.png");
    EXPECT_EQ(Resources::Load<SpriteSheet>("Art/Gone"), nullptr);
}

}  // namespace
