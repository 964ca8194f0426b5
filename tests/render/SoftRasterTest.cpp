// The CPU rasteriser writes long spans several pixels at a time; a span of one pixel goes through
// the plain per-pixel arithmetic. Both must give the same picture, bit for bit, whatever the
// texture's alpha, the tint, the scale or the turn.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/base/Math.h"
#include "engine/render/QuadClip.h"
#include "engine/render/SoftRaster.h"

using namespace engine;
using namespace engine::render_detail;

namespace {

constexpr int kW = 61, kH = 47;  // odd sizes: spans end anywhere in a group of pixels
constexpr int kTexW = 29, kTexH = 23;

// A parallelogram by its centre and its edges, in target pixels (y down). The cases keep to sizes
// and turns whose texel steps are exact in fixed point, so that a span started at any pixel picks
// the same texels as one started further left.
struct Quad {
    const char* name;
    Vec2 center;
    Vec2 across;  // along the texture's rows
    Vec2 up;      // up its columns
    RasterTint tint;
    bool opaqueTexture;
};

ClipPolygon Corners(const Quad& q) {
    const Vec2 bl = q.center - q.across * 0.5f - q.up * 0.5f;
    const Vec2 at[4] = {bl, bl + q.up, bl + q.up + q.across, bl + q.across};
    const float us[4] = {0, 0, kTexW, kTexW}, vs[4] = {kTexH, 0, 0, kTexH};
    ClipPolygon p;
    p.n = 4;
    for (int i = 0; i < 4; ++i) p.v[i] = {at[i].x, at[i].y, us[i], vs[i]};
    return p;
}

TEST(SoftRaster, SpansOfManyPixelsMatchPixelsDrawnOneByOne) {
    std::mt19937 rng(12345);
    std::vector<std::uint32_t> texels(kTexW * kTexH), opaqueTexels(kTexW * kTexH);
    const std::uint32_t alphas[] = {0, 0, 255, 255, 255, 1, 128, 200, 254};
    for (std::size_t i = 0; i < texels.size(); ++i) {
        const std::uint32_t colour = static_cast<std::uint32_t>(rng()) & 0xffffffu;
        texels[i] = alphas[rng() % std::size(alphas)] << 24 | colour;
        opaqueTexels[i] = 0xff000000u | colour;
    }
    std::vector<std::uint32_t> background(kW * kH);
    for (std::uint32_t& p : background) p = static_cast<std::uint32_t>(rng());

    const RasterTint white{}, tinted{200, 90, 255, 255}, faded{255, 255, 255, 77}, both{40, 250, 130, 160};
    const Quad cases[] = {
        {"one texel a pixel", {30, 23}, {kTexW, 0}, {0, -kTexH}, white, false},
        {"one texel a pixel, tinted", {31, 22}, {kTexW, 0}, {0, -kTexH}, tinted, false},
        {"magnified", {28, 25}, {2 * kTexW, 0}, {0, -2 * kTexH}, white, false},
        {"shrunk and faded", {20, 20}, {kTexW / 2.0f, 0}, {0, -kTexH / 2.0f}, faded, false},
        {"a quarter turn", {30, 23}, {0, -2 * kTexW}, {-2 * kTexH, 0}, white, false},
        {"a quarter turn the other way, tinted and faded", {31, 24}, {0, kTexW}, {kTexH, 0}, both, false},
        {"half a turn, past the target's edges", {50, 8}, {-2 * kTexW, 0}, {0, 2 * kTexH}, tinted, false},
        {"opaque, tinted", {29, 22}, {2 * kTexW, 0}, {0, -2 * kTexH}, tinted, true},
        {"opaque, turned and faded", {29, 22}, {0, -kTexW}, {-kTexH, 0}, faded, true},
    };
    for (const Quad& q : cases) {
        SCOPED_TRACE(q.name);
        const std::vector<std::uint32_t>& pixels = q.opaqueTexture ? opaqueTexels : texels;
        const RasterTexture texture{pixels.data(), kTexW, kTexH, kTexW};
        const PixelRect region{0, 0, kTexW, kTexH};
        const ClipPolygon quad = Corners(q);

        std::vector<std::uint32_t> whole = background, byPixel = background;
        const RasterImage wholeImage{whole.data(), kW, kH, kW}, byPixelImage{byPixel.data(), kW, kH, kW};
        ClipPolygon shown;
        ClipToRect(quad, {0, 0, kW, kH}, shown);
        RasterCommand command;
        ASSERT_TRUE(PrepareQuad(quad, shown, &texture, region, q.tint, q.opaqueTexture, kH, command));
        RasterRows(wholeImage, command, 0, kH);
        // The same quad a column at a time: every span one pixel long.
        for (int x = 0; x < kW; ++x) {
            ClipPolygon column;
            ClipToRect(quad, {static_cast<float>(x), 0, static_cast<float>(x + 1), kH}, column);
            RasterCommand one;
            if (PrepareQuad(quad, column, &texture, region, q.tint, q.opaqueTexture, kH, one)) RasterRows(byPixelImage, one, 0, kH);
        }
        int differing = 0, changed = 0;
        for (std::size_t i = 0; i < whole.size(); ++i) {
            differing += whole[i] != byPixel[i];
            changed += whole[i] != background[i];
        }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(changed, 100) << "the quad covers a good part of the target";
    }
}

// Texels with long clear and solid runs, soft rims and scattered alpha, as packed art has: every
// shortcut of the four-pixel path (all clear, all solid) and the arithmetic between them.
std::vector<std::uint32_t> SheetTexels(std::mt19937& rng, int w, int h, bool opaque) {
    std::vector<std::uint32_t> texels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    const std::uint32_t alphas[] = {0, 0, 0, 255, 255, 255, 1, 127, 128, 200, 254};
    for (int y = 0; y < h; ++y) {
        std::uint32_t alpha = 0;
        for (int x = 0; x < w; ++x) {
            if (rng() % 5 == 0) alpha = alphas[rng() % std::size(alphas)];
            const std::uint32_t colour = static_cast<std::uint32_t>(rng()) & 0xffffffu;
            texels[static_cast<std::size_t>(y * w + x)] = (opaque ? 255u : alpha) << 24 | colour;
        }
    }
    return texels;
}

// The four-pixel path against the per-pixel arithmetic that a target without SSE2 uses, over quads
// of every kind a frame holds: copied and blended, tinted and faded, at any scale and turn, cut by
// the target's edges, from a region of a bigger sheet (its neighbours' texels must not show), and
// plain quads of a colour. The two pictures must be the same bytes.
TEST(SoftRaster, FourPixelPathDrawsTheSamePictureAsPixelByPixel) {
    constexpr int kTargetW = 203, kTargetH = 117, kSheetW = 96, kSheetH = 80;
    std::mt19937 rng(2027);
    const std::vector<std::uint32_t> sheet = SheetTexels(rng, kSheetW, kSheetH, false);
    const std::vector<std::uint32_t> solidSheet = SheetTexels(rng, kSheetW, kSheetH, true);
    std::vector<std::uint32_t> background(kTargetW * kTargetH);
    for (std::uint32_t& p : background) p = static_cast<std::uint32_t>(rng());

    const RasterTint tints[] = {{}, {}, {200, 90, 255, 255}, {255, 255, 255, 77}, {40, 250, 130, 160}, {255, 255, 255, 0}, {0, 0, 0, 255}};
    const float scales[] = {1.0f, 1.0f, 2.0f, 0.5f, 1.5f, 1.0f / 1.5f, 0.7f, 3.3f, 1.0f / 3.0f};
    const float turns[] = {0, 0, 0, 90, 180, 270, 30, -17.5f, 133};
    int drawn = 0;
    for (int i = 0; i < 600; ++i) {
        SCOPED_TRACE(i);
        const bool plain = i % 11 == 0, opaque = i % 3 == 0;
        const float scale = scales[rng() % std::size(scales)];
        const float turn = turns[rng() % std::size(turns)] * 3.14159265f / 180.0f;
        const bool mirrored = rng() % 6 == 0;
        // A region of the sheet, a little inside it or the whole of it.
        const int rx = static_cast<int>(rng() % 40), ry = static_cast<int>(rng() % 30);
        const int rw = 1 + static_cast<int>(rng() % static_cast<unsigned>(kSheetW - rx)), rh = 1 + static_cast<int>(rng() % static_cast<unsigned>(kSheetH - ry));
        const PixelRect region{static_cast<float>(rx), static_cast<float>(ry), static_cast<float>(rw), static_cast<float>(rh)};
        const Vec2 centre{static_cast<float>(rng() % (kTargetW + 40)) - 20.0f + 0.37f * static_cast<float>(rng() % 3),
                          static_cast<float>(rng() % (kTargetH + 40)) - 20.0f + 0.5f * static_cast<float>(rng() % 2)};
        const Vec2 across = Vec2{std::cos(turn), std::sin(turn)} * (static_cast<float>(rw) * scale * (mirrored ? -1.0f : 1.0f));
        const Vec2 up = Vec2{std::sin(turn), -std::cos(turn)} * (static_cast<float>(rh) * scale);
        const Vec2 bl = centre - across * 0.5f - up * 0.5f;
        const Vec2 at[4] = {bl, bl + up, bl + up + across, bl + across};
        const float us[4] = {region.x, region.x, region.x + region.w, region.x + region.w};
        const float vs[4] = {region.y + region.h, region.y, region.y, region.y + region.h};
        ClipPolygon quad;
        quad.n = 4;
        for (int k = 0; k < 4; ++k) quad.v[k] = {at[k].x, at[k].y, us[k], vs[k]};
        ClipPolygon shown;
        ClipToRect(quad, {0, 0, kTargetW, kTargetH}, shown);
        const std::vector<std::uint32_t>& texels = opaque ? solidSheet : sheet;
        const RasterTexture texture{texels.data(), kSheetW, kSheetH, kSheetW};
        RasterCommand command;
        if (!PrepareQuad(quad, shown, plain ? nullptr : &texture, region, tints[rng() % std::size(tints)], opaque, kTargetH, command)) continue;
        std::vector<std::uint32_t> lanes = background, pixels = background;
        RasterRows({lanes.data(), kTargetW, kTargetH, kTargetW}, command, 0, kTargetH);
        RasterRowsPixelByPixel({pixels.data(), kTargetW, kTargetH, kTargetW}, command, 0, kTargetH);
        ASSERT_EQ(lanes, pixels);
        drawn += lanes != background;
    }
    EXPECT_GT(drawn, 400) << "most quads land on the target";
}

// The blend against a few worked values: colour src * a + dst * (1 - a), alpha a + dst_a * (1 - a),
// each rounded to the nearest whole step.
TEST(SoftRaster, BlendOverRoundsEachChannel) {
    struct Case {
        std::uint32_t src, dst, want;
    } cases[] = {
        {0x00123456, 0xff808080, 0xff808080},  // nothing over it
        {0xff123456, 0x00808080, 0xff123456},  // solid
        {0x80ff0000, 0xff0000ff, 0xff80007f},  // half red over blue
        {0x80ffffff, 0x00000000, 0x80808080},  // half white over nothing
        {0x01ffffff, 0xff000000, 0xff010101},
        {0xfe000000, 0xffffffff, 0xff010101},
    };
    for (const Case& c : cases) EXPECT_EQ(BlendOver(c.src, c.dst), c.want) << std::hex << c.src << " over " << c.dst;
}

}  // namespace
