/*
 * Tests the shelf packer and the sheet composer through their results, not their exact layout.
 * PackShelves turns sprite sizes into placements and a sheet size, and the tests check these by
 * geometry: each sprite grows into a cell that includes its padding, and the cells must fit and
 * stay apart. The composing test feeds a packing into ComposeSheet and compares the pixels with
 * the source images. Both steps must get the same padding and the same sprite order, since
 * placement i belongs to sprite i.
 */
#include <gtest/gtest.h>

#include <random>

#include "tools/artpack/Packer.h"

namespace artpack {
namespace {

struct Rect {
    // x1 and y1 are the first column and row outside, so width is x1 - x0.
    int x0, y0, x1, y1;  // half-open
};

// A placement marks the sprite's own corner, with the padding outside it: a 10x10 sprite at (2, 2)
// with padding 2 gives the cell 0, 0, 14, 14.
Rect Cell(const Placement& p, const Size& s, int padding) {
    return {p.x - padding, p.y - padding, p.x + s.w + padding, p.y + s.h + padding};
}

// Strict comparisons let cells share an edge: [0, 14) and [14, 28) do not overlap.
bool Overlap(const Rect& a, const Rect& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// A fixed seed repeats the same sizes on each run. The standard leaves the distribution's
// algorithm open, so another standard library may give other sizes; tests should not rely on exact
// values.
std::vector<Size> RandomSizes(unsigned seed, int count, int maxSide) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> side(1, maxSide);
    std::vector<Size> sizes;
    for (int i = 0; i < count; ++i) sizes.push_back({side(rng), side(rng)});
    return sizes;
}

struct PackCase {
    const char* what;
    std::vector<Size> sizes;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PackCase.
void PrintTo(const PackCase& c, std::ostream* os) { *os << c.what << " (" << c.sizes.size() << " sprites)"; }

class PackLayout : public testing::TestWithParam<PackCase> {};

// Every sprite and its padding lie inside the sheet and never touch another sprite's padding.
TEST_P(PackLayout, CellsAreInsideAndDisjoint) {
    const auto& sizes = GetParam().sizes;
    const int padding = 2;
    PackResult r = PackShelves(sizes, padding, 4096);
    // Stops here on failure, because the loops below index placements by sprite number.
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.placements.size(), sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        const Rect a = Cell(r.placements[i], sizes[i], padding);
        EXPECT_GE(a.x0, 0) << i;
        EXPECT_GE(a.y0, 0) << i;
        EXPECT_LE(a.x1, r.width) << i;
        EXPECT_LE(a.y1, r.height) << i;
        // Starting at i + 1 checks each pair once and keeps a cell from being compared with
        // itself.
        for (size_t j = i + 1; j < sizes.size(); ++j) {
            EXPECT_FALSE(Overlap(a, Cell(r.placements[j], sizes[j], padding))) << i << " and " << j;
        }
    }
    EXPECT_LE(r.width, 4096);
    EXPECT_LE(r.height, 4096);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, PackLayout,
    testing::Values(PackCase{"one", {{10, 10}}}, PackCase{"equal", std::vector<Size>(40, Size{160, 160})},
                    PackCase{"sky and crumbs", {{1920, 1080}, {1920, 140}, {360, 170}, {8, 8}, {1, 1}}},
                    PackCase{"tall and wide", {{4, 900}, {900, 4}, {300, 300}, {2, 2}}},
                    PackCase{"random small", RandomSizes(7, 150, 64)},
                    PackCase{"random mixed", RandomSizes(11, 60, 400)}),
    [](const testing::TestParamInfo<PackCase>& test) {
        // GoogleTest accepts only letters, digits and underscores here, and names must be unique:
        // "sky and crumbs" becomes "sky_and_crumbs".
        std::string name = test.param.what;
        for (char& c : name) {
            if (c == ' ') c = '_';
        }
        return name;
    });

TEST(PackShelves, RefusesWhatCannotBePacked) {
    struct Bad {
        std::vector<Size> sizes;
        int maxSize;
    };
    // Padding counts on both sides, so 4093 + 4 = 4097 just misses the 4096 limit. In the last
    // case a single sprite would fit, at most 504 with padding; it is the total area that is far
    // beyond 1024x1024.
    const Bad cases[] = {
        {{}, 4096},                       // nothing to pack
        {{{10, 10}, {0, 5}}, 4096},       // an empty sprite
        {{{4093, 10}}, 4096},             // too wide once padded
        {{{10, 10}, {10, 4094}}, 4096},   // too tall once padded
        {RandomSizes(3, 400, 500), 1024}  // too many for the size limit
    };
    for (const Bad& bad : cases) {
        PackResult r = PackShelves(bad.sizes, 2, bad.maxSize);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.empty());
    }
}

TEST(PackShelves, KeepsTheSheetSmall) {
    // 32 frames of 160x160 need 32 * 164 * 164 pixels; allow shelf waste but no runaway sheet.
    std::vector<Size> frames(32, Size{160, 160});
    PackResult r = PackShelves(frames, 2, 4096);
    ASSERT_TRUE(r.ok);
    // The bound is 1,721,344 pixels, twice the padded area of the frames.
    EXPECT_LE(static_cast<long long>(r.width) * r.height, 2LL * 32 * 164 * 164);
}

// The pattern varies with x, y and seed, so shifted or swapped sprites show up as mismatches. The
// fourth byte stays within 128 to 255, so no sprite pixel equals the zero of untouched sheet.
// Pixel (4, 2) with seed 1 is 29, 27, 7, 134.
Image Checker(int w, int h, std::uint8_t seed) {
    Image image(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = image.Pixel(x, y);
            p[0] = std::uint8_t(x * 7 + seed);
            p[1] = std::uint8_t(y * 13 + seed);
            p[2] = std::uint8_t((x ^ y) + seed);
            p[3] = std::uint8_t(128 + (x + y) % 128);
        }
    }
    return image;
}

TEST(ComposeSheet, CopiesSpritesAndExtrudesTheirEdges) {
    const int padding = 2;
    const Image a = Checker(5, 3, 1), b = Checker(2, 6, 90), c = Checker(1, 1, 200);
    const std::vector<const Image*> images{&a, &b, &c};
    PackResult packing = PackShelves({{5, 3}, {2, 6}, {1, 1}}, padding, 64);
    ASSERT_TRUE(packing.ok);
    const Image sheet = ComposeSheet(packing, images, padding);
    ASSERT_EQ(sheet.width, packing.width);
    ASSERT_EQ(sheet.height, packing.height);

    // One flag per sheet pixel, row by row, set for the cells and read afterwards to find the
    // background.
    std::vector<bool> covered(static_cast<size_t>(sheet.width) * sheet.height, false);
    for (size_t i = 0; i < images.size(); ++i) {
        const Image& sprite = *images[i];
        const Placement at = packing.placements[i];
        for (int y = -padding; y < sprite.height + padding; ++y) {
            for (int x = -padding; x < sprite.width + padding; ++x) {
                // Clamping maps a padding pixel to the nearest edge pixel: in the 5 wide sprite, x
                // = -2 reads column 0 and x = 6 reads column 4. Corners repeat the corner pixel.
                const int sx = std::clamp(x, 0, sprite.width - 1), sy = std::clamp(y, 0, sprite.height - 1);
                ASSERT_EQ(sheet.Get(at.x + x, at.y + y), sprite.Get(sx, sy))
                    << "sprite " << i << " at offset " << x << "," << y;
                covered[static_cast<size_t>(at.y + y) * sheet.width + at.x + x] = true;
            }
        }
    }
    // Everything outside the cells stays fully transparent.
    for (int y = 0; y < sheet.height; ++y) {
        for (int x = 0; x < sheet.width; ++x) {
            if (!covered[static_cast<size_t>(y) * sheet.width + x]) {
                EXPECT_EQ(sheet.Get(x, y), 0u) << x << "," << y;
            }
        }
    }
}

}  // namespace
}  // namespace artpack
