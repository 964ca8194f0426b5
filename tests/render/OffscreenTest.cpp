// Quads that reach past the screen: big sprites partly or wholly off it, and geometry far away.
// SDL's software renderer (the headless target) rasterises in 32-bit fixed point; fed whole, a
// screen-sized sprite from a wide sheet made it read texels outside the texture (other art sheared
// across the screen, or a crash) and far-off corners wrapped its edge arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/app/Headless.h"
#include "engine/render/Camera.h"
#include "engine/render/QuadClip.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"

using namespace engine;
using engine::render_detail::ClipPolygon;
using engine::render_detail::ClipVertex;
using engine::render_detail::TargetRect;

// Named: the other render tests give their own colours and sizes these names too.
namespace offscreen {

constexpr std::uint32_t kBlack = 0xff000000, kRed = 0xffff0000, kBlue = 0xff0000ff, kGreen = 0xff00ff00,
                        kYellow = 0xffffff00, kForeign = 0xffff00ff;
constexpr int kW = 1280, kH = 720;
constexpr float kPixelsPerUnit = kH / 10.8f;

// The channels of `c` scaled by `k` (a tint's alpha over black).
std::uint32_t Scaled(std::uint32_t c, float k) {
    auto ch = [&](int shift) { return static_cast<std::uint32_t>(std::lround(static_cast<float>((c >> shift) & 255u) * k)) << shift; };
    return 0xff000000u | ch(16) | ch(8) | ch(0);
}

bool Near(std::uint32_t a, std::uint32_t b) {
    for (int shift : {16, 8, 0}) {
        if (std::abs(static_cast<int>((a >> shift) & 255u) - static_cast<int>((b >> shift) & 255u)) > 2) return false;
    }
    return true;
}

// A 1280 x 720 screen (the headless default), where the sheet below maps one texel to one pixel.
class OffscreenTest : public ::testing::Test {
protected:
    OffscreenTest() {
        render = run.app().AddSystem(std::make_unique<RenderSystem>());
        SceneObject* cam = run.world().CreateObject("Main Camera");
        cam->SetTag(Camera::kMainCameraTag);
        cam->transform().SetPosition({0, 0, -10});
        cam->AddComponent<Camera>()->SetBackgroundColor({0, 0, 0, 1});
        // A wide sheet: a screen-sized sprite in four coloured quarters, with other art (magenta) on
        // both sides of it and below it. The sprite's texel coordinates reach 1980, which together
        // with its size is what overflowed.
        std::vector<std::uint32_t> px(static_cast<std::size_t>(kSheetW) * kSheetH, kForeign);
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const bool top = y < kH / 2, left = x < kW / 2;
                px[static_cast<std::size_t>(y) * kSheetW + static_cast<std::size_t>(kRegionX + x)] =
                    top ? (left ? kGreen : kYellow) : (left ? kRed : kBlue);
            }
        }
        sheet = SpriteSheet::Create(Texture::FromPixels(kSheetW, kSheetH, px),
                                    {{"Quarters", {static_cast<float>(kRegionX), 0, kW, kH}, {0.5f, 0.5f}, {}}}, kPixelsPerUnit);
        SceneObject* o = run.world().CreateObject("Big");
        sprite = o->AddComponent<SpriteRenderer>();
        sprite->SetSprite(sheet->Find("Quarters"));
    }

    const FrameImage& Draw() {
        render->CaptureNextFrame();
        run.app().RequestRender();
        run.Step();
        EXPECT_TRUE(render->capturedFrame().has_value());
        return *render->capturedFrame();
    }

    static constexpr int kSheetW = 2048, kSheetH = 736, kRegionX = 700;
    HeadlessRun run;
    RenderSystem* render = nullptr;
    SpriteRenderer* sprite = nullptr;
    std::unique_ptr<SpriteSheet> sheet;
};

TEST_F(OffscreenTest, BigSpritesShowExactlyTheirVisiblePart) {
    struct Case {
        const char* name;
        Vec2 at;
        float turn;   // degrees about z
        float scale;  // uniform
        bool flipX;
        float alpha;
    } cases[] = {
        {"filling the screen", {0, 0}, 0, 1, false, 1},
        {"half off the right edge", {9.6f, 0}, 0, 1, false, 1},
        {"mirrored, half off the left edge", {-9.6f, 0}, 0, 1, true, 1},
        {"off the top-left corner", {-4.8f, 2.7f}, 0, 1, false, 1},
        {"the left neighbour, one screen away", {-19.2f, 0}, 0, 1, false, 1},
        {"the neighbour above and right", {19.2f, 10.8f}, 0, 1, false, 1},
        {"far away", {5000, -3000}, 0, 1, false, 1},
        {"a quarter turn, off the top, bottom and right", {9.6f, 0}, 90, 1, false, 1},
        {"turned and bigger than the screen", {1, -0.5f}, 30, 1.5f, false, 1},
        {"half transparent: no piece blended twice", {0, 0}, 0, 1, false, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sprite->transform().SetPosition({c.at, 0});
        sprite->transform().SetEulerAngles({0, 0, c.turn});
        sprite->transform().SetLocalScale({c.scale, c.scale, 1});
        sprite->SetFlipX(c.flipX);
        sprite->SetColor({1, 1, 1, c.alpha});
        const FrameImage& img = Draw();
        ASSERT_EQ(img.width, kW);
        ASSERT_EQ(img.height, kH);

        // Where a screen point (pixels, origin bottom-left) falls on the sprite, as fractions of
        // its width and height from its bottom-left corner, and what it shows there.
        const float cs = std::cos(glm::radians(c.turn)), sn = std::sin(glm::radians(c.turn));
        auto onSprite = [&](float sx, float sy) {
            const Vec2 d = Vec2((sx - kW / 2.0f) / kPixelsPerUnit, (sy - kH / 2.0f) / kPixelsPerUnit) - c.at;
            const Vec2 local = Vec2(cs * d.x + sn * d.y, -sn * d.x + cs * d.y) / c.scale;
            const Vec2 f(local.x / 19.2f + 0.5f, local.y / 10.8f + 0.5f);
            return c.flipX ? Vec2(1 - f.x, f.y) : f;
        };
        auto shows = [&](Vec2 f) {
            if (f.x < 0 || f.x >= 1 || f.y < 0 || f.y >= 1) return kBlack;
            return Scaled(f.y < 0.5f ? (f.x < 0.5f ? kRed : kBlue) : (f.x < 0.5f ? kGreen : kYellow), c.alpha);
        };
        const Vec2 pixelsPerFraction = Vec2(kW, kH) * c.scale;
        const std::uint32_t allowed[] = {kBlack, Scaled(kRed, c.alpha), Scaled(kBlue, c.alpha), Scaled(kGreen, c.alpha),
                                         Scaled(kYellow, c.alpha)};
        int foreign = 0, wrong = 0, checked = 0;
        for (int row = 0; row < kH; ++row) {
            for (int x = 0; x < kW; ++x) {
                const std::uint32_t got = img.pixels[static_cast<std::size_t>(row) * kW + static_cast<std::size_t>(x)];
                bool known = false;
                for (std::uint32_t a : allowed) known = known || Near(got, a);
                foreign += !known;
                // Pixels within a few of an edge between colours are left out: SDL's rasteriser
                // rounds corners and texel coordinates.
                const Vec2 f = onSprite(static_cast<float>(x) + 0.5f, static_cast<float>(kH - 1 - row) + 0.5f);
                bool nearEdge = false;
                for (float edge : {0.0f, 0.5f, 1.0f}) {
                    nearEdge = nearEdge || std::fabs(f.x - edge) * pixelsPerFraction.x < 3 || std::fabs(f.y - edge) * pixelsPerFraction.y < 3;
                }
                if (nearEdge) continue;
                ++checked;
                const std::uint32_t want = shows(f);
                if (!Near(got, want) && wrong++ < 5) ADD_FAILURE() << "pixel " << x << "," << kH - 1 - row << ": got " << std::hex << got << " want " << want;
            }
        }
        EXPECT_EQ(foreign, 0) << "pixels of no colour the sprite has";
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(checked, kW * kH / 2);
    }
}

TEST_F(OffscreenTest, PlainQuadsWithCornersFarAwayCoverTheRightPixels) {
    sprite->SetEnabled(false);
    struct Case {
        const char* name;
        Vec2 corners[4];  // screen pixels
        int edgeX;        // pixels left of this are covered (kW: all of them)
    } cases[] = {
        {"around the screen", {{-1e6f, -1e6f}, {-1e6f, 1e6f}, {1e6f, 1e6f}, {1e6f, -1e6f}}, kW},
        {"a diamond around the screen", {{640, -1e6f}, {-1e6f, 360}, {640, 1e6f}, {1e6f, 360}}, kW},
        {"ending at x = 400", {{-1e6f, -1e6f}, {-1e6f, 1e6f}, {400, 1e6f}, {400, -1e6f}}, 400},
        {"wholly left of the screen", {{-2e6f, -1e6f}, {-2e6f, 1e6f}, {-1e6f, 1e6f}, {-1e6f, -1e6f}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int id = render->AddSource([&c](RenderQueue& q) {
            QuadDraw quad;
            for (int i = 0; i < 4; ++i) quad.corners[i] = c.corners[i];
            quad.space = RenderSpace::Overlay;
            quad.color = {0, 1, 0, 1};
            q.Submit(quad);
        });
        const FrameImage& img = Draw();
        render->RemoveSource(id);
        int wrong = 0;
        for (int row = 0; row < kH; ++row) {
            for (int x = 0; x < kW; ++x) {
                const std::uint32_t want = x < c.edgeX ? kGreen : kBlack;
                wrong += img.pixels[static_cast<std::size_t>(row) * kW + static_cast<std::size_t>(x)] != want;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// A backdrop scaled to the screen is kept at the screen's size once it has stood still for two
// frames, and later frames copy it instead of sampling its art again. Every frame must still be
// the picture a fresh screen draws of the same scene: with a sprite moving over it, and after the
// backdrop changes tint, moves by a fraction of a pixel or shows other art (each of which must draw
// it anew before it is kept again).
TEST(KeptBackdrop, EveryFrameIsWhatAFreshScreenDraws) {
    std::mt19937 rng(9);
    auto sheetOf = [&rng](int w, int h, bool soft, const char* name) {
        std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int dx = x - w / 2, dy = y - h / 2;
                const std::uint32_t a = !soft ? 255u : dx * dx + dy * dy < w * w / 5 ? 255u : dx * dx + dy * dy < w * w / 4 ? 120u : 0u;
                px[static_cast<std::size_t>(y * w + x)] = a << 24 | (static_cast<std::uint32_t>(rng()) & 0xffffffu);
            }
        }
        return SpriteSheet::Create(Texture::FromPixels(w, h, px),
                                   {{name, {0, 0, static_cast<float>(w), static_cast<float>(h)}, {0.5f, 0.5f}, {}}}, 100);
    };
    const std::unique_ptr<SpriteSheet> art = sheetOf(700, 400, false, "Art"), other = sheetOf(700, 400, false, "Art");
    const std::unique_ptr<SpriteSheet> ball = sheetOf(64, 64, true, "Ball");

    struct State {
        const Sprite* backdrop;
        Vec2 backdropAt;
        Vec4 tint;
        Vec2 ballAt;
    };
    struct Scene {
        HeadlessRun run;
        RenderSystem* render = nullptr;
        SpriteRenderer* backdrop = nullptr;
        SpriteRenderer* ball = nullptr;
        explicit Scene(const Sprite* ballSprite) {
            render = run.app().AddSystem(std::make_unique<RenderSystem>());
            SceneObject* cam = run.world().CreateObject("Main Camera");
            cam->SetTag(Camera::kMainCameraTag);
            cam->transform().SetPosition({0, 0, -10});
            cam->AddComponent<Camera>();
            backdrop = run.world().CreateObject("Backdrop")->AddComponent<SpriteRenderer>();
            backdrop->transform().SetLocalScale({3, 3, 1});  // 700 x 400 texels over the whole screen
            ball = run.world().CreateObject("Ball")->AddComponent<SpriteRenderer>();
            ball->SetSprite(ballSprite);
            ball->SetSortingOrder(1);
        }
        // Sprite renderers are drawn by every screen of the process: the other scene's are hidden.
        void Show(bool shown) {
            backdrop->SetEnabled(shown);
            ball->SetEnabled(shown);
        }
        FrameImage Draw(const State& s) {
            backdrop->SetSprite(s.backdrop);
            backdrop->transform().SetPosition({s.backdropAt, 0});
            backdrop->SetColor(s.tint);
            ball->transform().SetPosition({s.ballAt, 0});
            render->CaptureNextFrame();
            run.app().RequestRender();
            run.Step();
            return render->capturedFrame().value_or(FrameImage{});
        }
    };

    const Sprite* a = art->Find("Art");
    const Sprite* b = other->Find("Art");
    const Vec4 white{1, 1, 1, 1}, tinted{0.9f, 0.8f, 1, 1};
    struct Step {
        State state;
        bool kept;  // the backdrop copied from the one kept
    } steps[] = {
        {{a, {0, 0}, white, {-3, 0}}, false},    {{a, {0, 0}, white, {-2, 0.5f}}, false}, {{a, {0, 0}, white, {-1, 1}}, true},
        {{a, {0, 0}, tinted, {0, 1}}, false},    {{a, {0, 0}, tinted, {1, 1}}, false},    {{a, {0, 0}, tinted, {2, 1}}, true},
        {{a, {0.013f, 0}, tinted, {2, 0}}, false}, {{a, {0.013f, 0}, tinted, {2, -1}}, false}, {{a, {0.013f, 0}, tinted, {3, -1}}, true},
        {{b, {0.013f, 0}, tinted, {3, 0}}, false}, {{b, {0.013f, 0}, tinted, {3, 1}}, false}, {{b, {0.013f, 0}, tinted, {3, 2}}, true},
    };
    Scene kept(ball->Find("Ball"));
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        const FrameImage got = kept.Draw(steps[i].state);
        EXPECT_EQ(kept.render->stats().backdropKept, steps[i].kept);
        kept.Show(false);
        Scene fresh(ball->Find("Ball"));
        const FrameImage want = fresh.Draw(steps[i].state);
        fresh.Show(false);
        kept.Show(true);
        EXPECT_FALSE(fresh.render->stats().backdropKept);
        ASSERT_EQ(got.width, want.width);
        ASSERT_GT(got.pixels.size(), 0u);
        EXPECT_TRUE(got.pixels == want.pixels) << "the frame differs from a fresh screen's";
    }
}

// A sky that wraps sideways is drawn in two opaque pieces, which together hide the clear, so the
// frame is not cleared first. Where the pieces leave a column between them (their seam straddles a
// pixel's centre) the clear must still show there, and nowhere may the last frame's pixels remain.
TEST(SkyInPieces, TheClearShowsExactlyWhereNoPieceCovers) {
    auto solid = [](std::uint32_t colour, const char* name) {
        std::vector<std::uint32_t> px(static_cast<std::size_t>(kW) * kH, colour);
        return SpriteSheet::Create(Texture::FromPixels(kW, kH, px), {{name, {0, 0, kW, kH}, {0.5f, 0.5f}, {}}}, kPixelsPerUnit);
    };
    const auto left = solid(kGreen, "Left"), right = solid(kBlue, "Right"), stale = solid(kRed, "Stale");
    HeadlessRun run;
    RenderSystem* render = run.app().AddSystem(std::make_unique<RenderSystem>());
    SceneObject* cam = run.world().CreateObject("Main Camera");
    cam->SetTag(Camera::kMainCameraTag);
    cam->transform().SetPosition({0, 0, -10});
    constexpr std::uint32_t kGrey = 0xff808080u;
    cam->AddComponent<Camera>()->SetBackgroundColor({128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1});
    auto piece = [&run](const SpriteSheet& sheet, const char* name, int order) {
        SpriteRenderer* r = run.world().CreateObject(name)->AddComponent<SpriteRenderer>();
        r->SetSprite(sheet.Find(name));
        r->SetSortingOrder(order);
        return r;
    };
    SpriteRenderer* l = piece(*left, "Left", 0);
    SpriteRenderer* r = piece(*right, "Right", 1);
    SpriteRenderer* over = piece(*stale, "Stale", 2);
    auto draw = [&] {
        render->CaptureNextFrame();
        run.app().RequestRender();
        run.Step();
        return render->capturedFrame().value_or(FrameImage{});
    };
    struct Case {
        float seam;  // the left piece's right edge, in pixels
        float gap;   // from there to the right piece's left edge
        bool rightOnly;
    };
    for (const Case c : {Case{300, 0, false}, Case{300.3f, 0, false}, Case{300.4f, 0.2f, false}, Case{300.2f, 1.6f, false},
                         Case{300.2f, -5, false}, Case{300.4f, 0, true}}) {
        SCOPED_TRACE(testing::Message() << "seam " << c.seam << " gap " << c.gap << (c.rightOnly ? " right only" : ""));
        over->SetEnabled(true);
        draw();  // every pixel red
        over->SetEnabled(false);
        l->SetEnabled(!c.rightOnly);
        // Pixel x of world x: 640 + x * kPixelsPerUnit; each piece is a screen wide.
        l->transform().SetPosition({(c.seam - kW) / kPixelsPerUnit, 0, 0});
        r->transform().SetPosition({(c.seam + c.gap) / kPixelsPerUnit, 0, 0});
        const FrameImage f = draw();
        ASSERT_EQ(f.pixels.size(), static_cast<std::size_t>(kW) * kH);
        // A pixel is covered when its centre is inside: columns below ceil(edge - 0.5).
        const int leftEnd = c.rightOnly ? 0 : static_cast<int>(std::ceil(c.seam - 0.5f));
        const int rightStart = static_cast<int>(std::ceil(c.seam + c.gap - 0.5f));
        int wrong = 0;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const std::uint32_t want = x >= rightStart ? kBlue : x < leftEnd ? kGreen : kGrey;
                wrong += (f.pixels[static_cast<std::size_t>(y) * kW + static_cast<std::size_t>(x)] | 0xff000000u) != want;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// --- the cutting itself ---------------------------------------------------------------------------

double Cross(const ClipVertex& a, const ClipVertex& b, double px, double py) {
    return (static_cast<double>(b.x) - a.x) * (py - a.y) - (static_cast<double>(b.y) - a.y) * (px - a.x);
}

// Strictly inside, or (with `slack`) on its edges too.
bool InsideTriangle(const ClipVertex t[3], double px, double py, double slack = 0) {
    const double a = Cross(t[0], t[1], px, py), b = Cross(t[1], t[2], px, py), c = Cross(t[2], t[0], px, py);
    return (a > -slack && b > -slack && c > -slack) || (a < slack && b < slack && c < slack);
}

TEST(CutQuadTest, PiecesCoverTheVisiblePartOnceStayInsideAndCarryTheirTextureCoordinates) {
    const TargetRect screen{0, 0, 1280, 720};
    struct Case {
        const char* name;
        Vec2 origin, xEdge, yEdge;  // a parallelogram: u grows along xEdge, v along yEdge
        Vec2 texels;                // its texture's extent along those
        float maxPiece;
        bool visible;
    } cases[] = {
        {"inside, whole", {100, 100}, {300, 0}, {0, 200}, {300, 200}, 1e9f, true},
        {"across the right edge", {1000, 100}, {600, 0}, {0, 400}, {60, 40}, 1e9f, true},
        {"turned, over a corner", {-200, 500}, {400, 300}, {-300, 400}, {500, 500}, 1e9f, true},
        {"much bigger than the screen, turned", {-5e5f, 3e5f}, {1e6f, 2e5f}, {-2e5f, -1e6f}, {1000, 1000}, 1e9f, true},
        {"the screen itself, cut small", {0, 0}, {1280, 0}, {0, 720}, {1280, 720}, 20000, true},
        {"turned, magnified, cut small", {-300, 200}, {1500, 400}, {-200, 800}, {300, 160}, 12000, true},
        {"two texels stretched over the screen", {0, 0}, {1280, 0}, {0, 720}, {2, 2}, 30000, true},
        {"touching the left edge from outside", {-1280, 0}, {1280, 0}, {0, 720}, {1280, 720}, 1e9f, false},
        {"far away", {1e6f, 1e6f}, {100, 0}, {0, 100}, {100, 100}, 1e9f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClipPolygon quad;
        quad.n = 4;
        const Vec2 p[4] = {c.origin, c.origin + c.yEdge, c.origin + c.xEdge + c.yEdge, c.origin + c.xEdge};
        const Vec2 uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        for (int i = 0; i < 4; ++i) quad.v[i] = {p[i].x, p[i].y, uv[i].x * c.texels.x, uv[i].y * c.texels.y};
        std::vector<std::array<ClipVertex, 3>> tris;
        render_detail::CutQuad(quad, screen, c.maxPiece, [&](const ClipVertex& a, const ClipVertex& b, const ClipVertex& d) {
            tris.push_back({a, b, d});
        });
        EXPECT_EQ(!tris.empty(), c.visible);

        // Where a screen point lies on the quad, as fractions along its edges.
        const double det = static_cast<double>(c.xEdge.x) * c.yEdge.y - static_cast<double>(c.xEdge.y) * c.yEdge.x;
        auto onQuad = [&](double px, double py) {
            const double dx = px - c.origin.x, dy = py - c.origin.y;
            return std::array<double, 2>{(dx * c.yEdge.y - dy * c.yEdge.x) / det, (c.xEdge.x * dy - c.xEdge.y * dx) / det};
        };
        // A texel spans no more than a piece: cuts inside the picture run between texels, where
        // SDL's truncation of texel coordinates agrees on both sides.
        const bool texelCuts = std::fabs(det) / (c.texels.x * c.texels.y) <= c.maxPiece;
        int offTexelCuts = 0;
        for (const auto& t : tris) {
            ClipPolygon one;
            one.n = 3;
            for (int k = 0; k < 3; ++k) one.v[k] = t[static_cast<std::size_t>(k)];
            EXPECT_LE(std::fabs(render_detail::SignedArea(one)), c.maxPiece * 1.0001f);
            for (const ClipVertex& v : t) {
                EXPECT_TRUE(v.x >= 0 && v.x <= 1280 && v.y >= 0 && v.y <= 720) << v.x << "," << v.y;
                const auto f = onQuad(v.x, v.y);
                EXPECT_NEAR(v.u, f[0] * c.texels.x, 1e-3 * c.texels.x);
                EXPECT_NEAR(v.v, f[1] * c.texels.y, 1e-3 * c.texels.y);
                auto whole = [](float a) { return std::fabs(a - std::round(a)) < 1e-3f; };
                const bool onScreenEdge = v.x == 0 || v.x == 1280 || v.y == 0 || v.y == 720;
                const bool onQuadEdge = std::min({f[0], f[1], 1 - f[0], 1 - f[1]}) < 1e-4;
                offTexelCuts += texelCuts && !onScreenEdge && !onQuadEdge && !whole(v.u) && !whole(v.v);
            }
        }
        EXPECT_EQ(offTexelCuts, 0);
        // Sample points: covered once where the quad is, not at all elsewhere.
        int twice = 0, missed = 0, extra = 0;
        for (double py = 1.3; py < 720; py += 9.1) {
            for (double px = 0.7; px < 1280; px += 9.3) {
                const auto f = onQuad(px, py);
                const double margin = std::min({f[0], f[1], 1 - f[0], 1 - f[1]});
                if (std::fabs(margin) < 1e-6) continue;  // on its edge
                int hits = 0, touches = 0;
                for (const auto& t : tris) hits += InsideTriangle(t.data(), px, py), touches += InsideTriangle(t.data(), px, py, 1e-3);
                twice += hits > 1;
                missed += margin > 0 && touches == 0;
                extra += margin < 0 && hits > 0;
            }
        }
        EXPECT_EQ(twice, 0);
        EXPECT_EQ(missed, 0);
        EXPECT_EQ(extra, 0);
    }
}

}  // namespace offscreen
