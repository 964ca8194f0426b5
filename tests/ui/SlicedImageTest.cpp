// Sliced images drawn offscreen: the nine parts of a bordered sprite land where they belong at any
// rectangle size, the borders keep their width and follow only the canvas scale, and a rectangle
// too small for the borders shrinks them all by one factor.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "UiFixture.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

using namespace engine;

namespace {

// A 60 x 60 sprite with borders left 12, bottom 20, right 16, top 8 (unequal, so a mixed-up order
// shows), each of its nine parts in a colour of its own: [row from the bottom][column from the left].
constexpr int kSide = 60;
constexpr std::array<int, 4> kBorder{12, 20, 16, 8};
constexpr std::uint32_t kParts[3][3] = {
    {0xffff0000, 0xffff8000, 0xffffff00},  // bottom-left red, bottom orange, bottom-right yellow
    {0xff00ffff, 0xff808080, 0xffff00ff},  // left cyan, centre grey, right magenta
    {0xff00ff00, 0xffffffff, 0xff0000ff},  // top-left green, top white, top-right blue
};
constexpr std::uint32_t kPlain = 0xff2040a0;

int PartIndex(int along, int low, int high) { return along < low ? 0 : along >= kSide - high ? 2 : 1; }

std::unique_ptr<SpriteSheet> MakeSheet() {
    // The bordered sprite, then a borderless one beside it.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(2 * kSide * kSide));
    for (int row = 0; row < kSide; ++row) {
        const int up = kSide - 1 - row;  // rows are stored from the top
        for (int x = 0; x < 2 * kSide; ++x) {
            pixels[static_cast<std::size_t>(row * 2 * kSide + x)] =
                x >= kSide ? kPlain : kParts[PartIndex(up, kBorder[1], kBorder[3])][PartIndex(x, kBorder[0], kBorder[2])];
        }
    }
    return SpriteSheet::Create(Texture::FromPixels(2 * kSide, kSide, pixels),
                               {{"Panel", {0, 0, kSide, kSide}, {0.5f, 0.5f}, kBorder},
                                {"Plain", {kSide, 0, kSide, kSide}, {0.5f, 0.5f}, std::nullopt}});
}

Vec4 Channels(std::uint32_t argb) {
    auto ch = [argb](int shift) { return static_cast<float>((argb >> shift) & 0xffu) / 255.0f; };
    return {ch(16), ch(8), ch(0), 1};
}

// Which of the nine colours a pixel is nearest to (a filtered pixel between two parts counts as
// the one it mostly shows); -1 when it is none of them.
int Classify(const Vec4& c) {
    int best = -1;
    float bestOff = 0.3f;
    for (int i = 0; i < 9; ++i) {
        const Vec4 p = Channels(kParts[i / 3][i % 3]);
        const float off = std::max({std::fabs(c.r - p.r), std::fabs(c.g - p.g), std::fabs(c.b - p.b)});
        if (off < bestOff) best = i, bestOff = off;
    }
    return best;
}

struct Band {
    int part = -1;
    int length = 0;
};

// Runs of colours along a screen line from `from` for `count` pixels in steps of `step`.
std::vector<Band> RunsAlong(const FrameImage& img, Vec2 from, Vec2 step, int count) {
    std::vector<Band> runs;
    for (int i = 0; i < count; ++i) {
        const Vec2 p = from + step * static_cast<float>(i);
        const int part = Classify(img.At(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y))));
        if (runs.empty() || runs.back().part != part) runs.push_back({part, 0});
        ++runs.back().length;
    }
    return runs;
}

class SlicedImage : public UiFixture {
protected:
    SlicedImage() : sheet_(MakeSheet()) {}

    // The image alone on a camera canvas, centred, drawn into memory.
    FrameImage Draw(const Sprite* sprite, Vec2 size) {
        Canvas* canvas = MakeCanvas("Canvas");
        Image* image = MakeImage(canvas->object(), "Image", {0, 0}, size);
        image->Load(nlohmann::json{{"type", "sliced"}, {"raycastTarget", false}});
        image->SetSprite(sprite);
        auto* render = run().app().GetSystem<RenderSystem>();
        EXPECT_NE(render, nullptr);
        if (!render) return {};
        run().Step();
        render->CaptureNextFrame();
        run().app().RequestRender();
        run().Step();
        EXPECT_TRUE(render->capturedFrame().has_value());
        world().Destroy(&canvas->object());
        run().Step();
        return render->capturedFrame().value_or(FrameImage{});
    }

    std::unique_ptr<SpriteSheet> sheet_;
};

TEST_F(SlicedImage, EveryPartKeepsItsPlaceAndItsBorderWidth) {
    struct Case {
        int screenW, screenH;
        Vec2 size;     // canvas units
        float border;  // expected factor on the sprite's borders, in canvas units
    };
    const Case cases[] = {
        {1920, 1080, {200, 120}, 1},    // a little larger than the sprite
        {1920, 1080, {640, 360}, 1},    // much larger: the borders stay as they were
        {1280, 720, {600, 300}, 1},     // a smaller screen: only the canvas scale shrinks them
        {1920, 1080, {100, 20}, 0.5f},  // too low for the bottom border (20 of 20 / 2)
        {1920, 1080, {24, 200}, 0.75f}, // too narrow for the right border (16 of 24 / 2)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.screenW << "x" << c.screenH << " rect " << c.size.x << "x" << c.size.y);
        run().Resize(c.screenW, c.screenH);
        const FrameImage img = Draw(sheet_->Find("Panel"), c.size);
        ASSERT_EQ(img.width, c.screenW);

        const float k = static_cast<float>(c.screenH) / 1080.0f;  // screen pixels per canvas unit
        const Vec2 size = c.size * k;
        const Vec2 min = Vec2(c.screenW, c.screenH) * 0.5f - size * 0.5f;
        // Band widths on screen: left, bottom, right, top, and what the middle keeps.
        const float l = kBorder[0] * c.border * k, b = kBorder[1] * c.border * k;
        const float r = kBorder[2] * c.border * k, t = kBorder[3] * c.border * k;
        const float across[3] = {l, size.x - l - r, r};
        const float up[3] = {b, size.y - b - t, t};
        // One pixel of slack for band edges that fall between pixels.
        auto expectRuns = [&](const std::vector<Band>& runs, const int (&parts)[3], const float (&lengths)[3], const char* line) {
            std::vector<Band> shown;
            for (const Band& band : runs) {
                if (band.part >= 0 || band.length > 1) shown.push_back(band);
            }
            ASSERT_EQ(shown.size(), 3u) << line;
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(shown[i].part, parts[i]) << line << " band " << i;
                EXPECT_NEAR(static_cast<float>(shown[i].length), lengths[i], 1.01f) << line << " band " << i;
            }
        };
        const float bandMiddle[3] = {b * 0.5f, b + up[1] * 0.5f, size.y - t * 0.5f};
        const char* rowNames[3] = {"bottom row", "middle row", "top row"};
        for (int row = 0; row < 3; ++row) {
            if (up[row] < 2) continue;  // no whole pixel row to look at
            const auto runs = RunsAlong(img, {min.x + 0.5f, min.y + bandMiddle[row]}, {1, 0}, static_cast<int>(std::lround(size.x)));
            const int parts[3] = {row * 3, row * 3 + 1, row * 3 + 2};
            expectRuns(runs, parts, across, rowNames[row]);
        }
        const float columnMiddle[3] = {l * 0.5f, l + across[1] * 0.5f, size.x - r * 0.5f};
        const char* columnNames[3] = {"left column", "middle column", "right column"};
        for (int column = 0; column < 3; ++column) {
            if (across[column] < 2) continue;
            const auto runs =
                RunsAlong(img, {min.x + columnMiddle[column], min.y + 0.5f}, {0, 1}, static_cast<int>(std::lround(size.y)));
            const int parts[3] = {column, 3 + column, 6 + column};
            expectRuns(runs, parts, up, columnNames[column]);
        }
        // Nothing of it outside its rectangle.
        EXPECT_EQ(Classify(img.At(static_cast<int>(min.x) - 2, static_cast<int>(min.y + size.y / 2))), -1);
        EXPECT_EQ(Classify(img.At(static_cast<int>(min.x + size.x / 2), static_cast<int>(min.y + size.y) + 2)), -1);
    }
}

TEST_F(SlicedImage, WithoutABorderTheSpriteIsStretchedOverTheRectangle) {
    const FrameImage img = Draw(sheet_->Find("Plain"), {400, 200});
    for (Vec2 p : {Vec2{-195, -95}, Vec2{0, 0}, Vec2{195, 95}}) {
        const Vec4 c = img.At(static_cast<int>(960 + p.x), static_cast<int>(540 + p.y));
        const Vec4 want = Channels(kPlain);
        EXPECT_LT(std::max({std::fabs(c.r - want.r), std::fabs(c.g - want.g), std::fabs(c.b - want.b)}), 0.05f) << p.x << "," << p.y;
    }
}

}  // namespace
