/*
 * Checks the path from a JSON description to a finished sprite sheet and back. ParseDescription
 * turns text into sheet descriptions, BuildSheet packs images into one sheet image with an index,
 * and WriteIndex and ReadIndex carry that index through text. Images are matched to sprites by
 * position alone, so the build tests keep both lists in the same order. Malformed descriptions and
 * indexes must fail with a message.
 */
#include <gtest/gtest.h>

#include <optional>

#include "tools/artpack/Sheet.h"

namespace artpack {
namespace {

// Two variants and two sprites give two sheets with two sprites apiece. A variable set on the
// sprite wins over the variant's, which wins over the top level: outline is #000 for RightIdle in
// RedBird, #111 for RightIdle in BlueBird, and #222 for LeftIdle in both.
TEST(ParseDescription, VariantsShareSpritesAndLayerTheirVariables) {
    const std::string text = R"({
      "vars": {"outline": "#000", "body": "grey", "size": 160},
      "variants": [{"sheet": "Art/Skins/RedBird", "vars": {"body": "red"}},
                   {"sheet": "Art/Skins/BlueBird", "vars": {"body": "blue", "outline": "#111"}}],
      "sprites": [{"name": "RightIdle", "svg": "bird.svg"},
                  {"name": "LeftIdle", "svg": "bird.svg", "vars": {"outline": "#222"}, "pivot": [0.25, 0.0],
                   "border": [1, 2, 3, 4]}]})";
    DescriptionResult r = ParseDescription(text, "skins.json");
    ASSERT_TRUE(r.ok) << r.error;
    // ASSERT rather than EXPECT, because the lines below index both sheets and must not run on a
    // shorter list.
    ASSERT_EQ(r.sheets.size(), 2u);
    EXPECT_EQ(r.sheets[0].path, "Art/Skins/RedBird");
    EXPECT_EQ(r.sheets[1].path, "Art/Skins/BlueBird");
    for (const SheetDesc& sheet : r.sheets) {
        ASSERT_EQ(sheet.sprites.size(), 2u);
        EXPECT_EQ(sheet.sprites[0].name, "RightIdle");
        EXPECT_EQ(sheet.sprites[1].name, "LeftIdle");
        // The JSON number 160 comes out as text: variables are held as strings.
        EXPECT_EQ(sheet.sprites[0].vars.at("size"), "160");
        // No "vars" block sets this one; the parser adds it from the sprite's own name.
        EXPECT_EQ(sheet.sprites[0].vars.at("name"), "RightIdle");
        EXPECT_EQ(sheet.sprites[1].vars.at("outline"), "#222");  // sprite beats variant and sheet
        // RightIdle gives no pivot and gets the centre. The outer parentheses keep the comma in
        // the array type from splitting the macro's arguments.
        EXPECT_EQ(sheet.sprites[0].pivot, (std::array<double, 2>{0.5, 0.5}));
        EXPECT_EQ(sheet.sprites[1].pivot, (std::array<double, 2>{0.25, 0.0}));
        ASSERT_TRUE(sheet.sprites[1].border.has_value());
        EXPECT_EQ(*sheet.sprites[1].border, (std::array<int, 4>{1, 2, 3, 4}));
        EXPECT_FALSE(sheet.sprites[0].border.has_value());
    }
    EXPECT_EQ(r.sheets[0].sprites[0].vars.at("body"), "red");
    EXPECT_EQ(r.sheets[0].sprites[0].vars.at("outline"), "#000");
    EXPECT_EQ(r.sheets[1].sprites[0].vars.at("body"), "blue");
    EXPECT_EQ(r.sheets[1].sprites[0].vars.at("outline"), "#111");  // variant beats sheet
    // Also added by the parser: the last part of the sheet's path, so Art/Skins/BlueBird gives
    // BlueBird.
    EXPECT_EQ(r.sheets[1].sprites[0].vars.at("sheet"), "BlueBird");
}

TEST(ParseDescription, RejectsBrokenDescriptions) {
    // Pairs of a faulty description and a fragment its error must contain. The fragment shows that
    // the input failed for the intended reason, while the rest of the wording stays free to
    // change.
    const std::pair<const char*, const char*> cases[] = {
        {"not json", "not a JSON object"},
        {R"({"sheet": "Art/X"})", "non-empty \"sprites\""},
        {R"({"sprites": [{"name": "A", "svg": "a.svg"}]})", "missing \"sheet\""},
        {R"({"sheet": "Art/X", "variants": [{"sheet": "Art/Y"}], "sprites": [{"name": "A", "svg": "a.svg"}]})",
         "not both"},
        {R"({"sheet": "/abs", "sprites": [{"name": "A", "svg": "a.svg"}]})", "relative resource path"},
        {R"({"sheet": "Art/../X", "sprites": [{"name": "A", "svg": "a.svg"}]})", "relative resource path"},
        {R"({"variants": [{"sheet": "Art/Y"}, {"sheet": "Art/Y"}], "sprites": [{"name": "A", "svg": "a.svg"}]})",
         "listed twice"},
        {R"({"sheet": "Art/X", "sprites": [{"name": "A", "svg": "a.svg"}, {"name": "A", "svg": "b.svg"}]})",
         "used twice"},
        {R"({"sheet": "Art/X", "sprites": [{"name": "A/B", "svg": "a.svg"}]})", "may only use"},
        {R"({"sheet": "Art/X", "sprites": [{"name": "A"}]})", "missing \"svg\""},
        {R"({"sheet": "Art/X", "sprites": [{"name": "A", "svg": "a.svg", "pivot": [1]}]})", "\"pivot\""},
        {R"({"sheet": "Art/X", "sprites": [{"name": "A", "svg": "a.svg", "border": [1, 2, -3, 4]}]})",
         "not negative"},
        {R"({"sheet": "Art/X", "vars": {"a": [1]}, "sprites": [{"name": "A", "svg": "a.svg"}]})",
         "string or a number"},
    };
    for (const auto& [text, mentions] : cases) {
        DescriptionResult r = ParseDescription(text, "d.json");
        EXPECT_FALSE(r.ok) << text;
        EXPECT_NE(r.error.find(mentions), std::string::npos) << text << " gave: " << r.error;
    }
}

SheetDesc TwoSprites() {
    SheetDesc sheet;
    sheet.path = "Art/UI/Test";
    // These values are positional: name, svg, variables, pivot, border. Reordering the members of
    // the sprite description means reordering them here.
    sheet.sprites.push_back({"Panel", "p.svg", {}, {0.5, 0.5}, std::array<int, 4>{10, 12, 10, 10}});
    sheet.sprites.push_back({"Dot", "d.svg", {}, {0.0, 1.0}, std::nullopt});
    return sheet;
}

TEST(BuildSheet, IndexesSpritesInDescriptionOrder) {
    // One image per sprite, in sprite order. The sizes differ, so a mix-up would show in w and h.
    const std::vector<Image> images{Image(60, 40), Image(8, 8)};
    BuiltSheet built = BuildSheet(TwoSprites(), images, "Test.png");
    ASSERT_TRUE(built.ok) << built.error;
    EXPECT_EQ(built.index.image, "Test.png");
    EXPECT_EQ(built.index.pixelsPerUnit, 100);
    // Compared with the built image and not with fixed numbers, which leaves the packer free to
    // choose its layout.
    EXPECT_EQ(built.index.width, built.image.width);
    EXPECT_EQ(built.index.height, built.image.height);
    ASSERT_EQ(built.index.sprites.size(), 2u);
    EXPECT_EQ(built.index.sprites[0].name, "Panel");
    // Nothing was drawn into these images, yet w and h report the full 60 by 40: they hold the
    // sprite's whole size, not the part that was packed.
    EXPECT_EQ(built.index.sprites[0].w, 60);
    EXPECT_EQ(built.index.sprites[0].h, 40);
    EXPECT_EQ(built.index.sprites[0].border, (std::array<int, 4>{10, 12, 10, 10}));
    EXPECT_EQ(built.index.sprites[1].name, "Dot");
    EXPECT_EQ(built.index.sprites[1].pivot, (std::array<double, 2>{0.0, 1.0}));
    EXPECT_FALSE(built.index.sprites[1].border.has_value());

    // What the engine reads back is what was built.
    SheetIndex back;
    std::string error;
    ASSERT_TRUE(ReadIndex(WriteIndex(built.index), back, error)) << error;
    ASSERT_EQ(back.sprites.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(back.sprites[i].name, built.index.sprites[i].name);
        EXPECT_EQ(back.sprites[i].x, built.index.sprites[i].x);
        EXPECT_EQ(back.sprites[i].y, built.index.sprites[i].y);
        EXPECT_EQ(back.sprites[i].w, built.index.sprites[i].w);
        EXPECT_EQ(back.sprites[i].h, built.index.sprites[i].h);
        EXPECT_EQ(back.sprites[i].pivot, built.index.sprites[i].pivot);
        // Compares optionals, so Dot's absent border has to come back absent, not as four zeros.
        EXPECT_EQ(back.sprites[i].border, built.index.sprites[i].border);
    }
    EXPECT_EQ(back.image, "Test.png");
    EXPECT_EQ(back.width, built.index.width);
}

TEST(BuildSheet, RefusesBordersWithoutAMiddleAndMissingImages) {
    BuiltSheet tight = BuildSheet(TwoSprites(), {Image(20, 40), Image(8, 8)}, "Test.png");  // 10 + 10 = 20
    EXPECT_FALSE(tight.ok);
    // The message has to name the sprite at fault, since a sheet holds several.
    EXPECT_NE(tight.error.find("\"Panel\""), std::string::npos) << tight.error;

    // Two sprites but one image: the build has to report this, not read past the end of the list.
    BuiltSheet missing = BuildSheet(TwoSprites(), {Image(60, 40)}, "Test.png");
    EXPECT_FALSE(missing.ok);
}

// Transparent margins are not packed: each sprite keeps its whole size, its packed part sits where
// the trim says, and the whole sprite comes back exactly from the sheet.
TEST(BuildSheet, PacksOnlyWhatHasAlphaAndGivesTheWholeSpriteBack) {
    SheetDesc sheet;
    sheet.path = "Art/Skins/Test";
    // Set only to see the flag survive writing and reading the index.
    sheet.loadOnDemand = true;
    struct Case {
        const char* name;
        int w, h;
        std::vector<std::array<int, 3>> pixels;  // x, y, alpha
        // Kept part as x, y, width, height; nullopt means that the whole image is packed.
        std::optional<std::array<int, 4>> trim;  // expected
    };
    // The trim is the box around pixels with any alpha, widened by one pixel on every side and
    // clipped to the image. Middle covers x 10 to 20 and y 5 to 12, widened to 9 to 21 and 4 to
    // 13, hence {9, 4, 13, 10}. Corner can only grow right and down. Edges touches all four sides,
    // so nothing is cut. Blank still keeps one pixel.
    const Case cases[] = {
        {"Middle", 40, 30, {{10, 5, 255}, {20, 12, 1}}, std::array<int, 4>{9, 4, 13, 10}},
        {"Corner", 12, 12, {{0, 0, 128}}, std::array<int, 4>{0, 0, 2, 2}},
        {"Edges", 8, 6, {{0, 2, 255}, {7, 3, 255}, {3, 0, 9}, {4, 5, 9}}, std::nullopt},
        {"Blank", 16, 16, {}, std::array<int, 4>{0, 0, 1, 1}},
    };
    std::vector<Image> images;
    for (const Case& c : cases) {
        sheet.sprites.push_back({c.name, "x.svg", {}, {0.5, 0.5}, std::nullopt});
        // This reference lasts only until the next emplace_back, which may move the images, so it
        // is used within this pass alone.
        Image& image = images.emplace_back(c.w, c.h);
        for (const auto& [x, y, a] : c.pixels) {
            std::uint8_t* p = image.Pixel(x, y);
            // Red and green follow the position, so pixels restored in the wrong place would
            // differ in colour. The largest values, 20 * 7 = 140 and 12 * 5 = 60, fit in a byte.
            p[0] = static_cast<std::uint8_t>(x * 7), p[1] = static_cast<std::uint8_t>(y * 5), p[2] = 99;
            p[3] = static_cast<std::uint8_t>(a);
        }
    }
    BuiltSheet built = BuildSheet(sheet, images, "Test.png");
    ASSERT_TRUE(built.ok) << built.error;
    SheetIndex back;
    std::string error;
    ASSERT_TRUE(ReadIndex(WriteIndex(built.index), back, error)) << error;
    EXPECT_TRUE(back.loadOnDemand);
    ASSERT_EQ(back.sprites.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const IndexedSprite& s = back.sprites[i];
        EXPECT_EQ(s.w, cases[i].w);
        EXPECT_EQ(s.h, cases[i].h);
        EXPECT_EQ(s.trim, cases[i].trim);
        // Uses the packed size, because a trimmed sprite may take up less of the sheet than its w
        // and h.
        EXPECT_LE(s.x + s.packedWidth(), built.image.width);
        EXPECT_LE(s.y + s.packedHeight(), built.image.height);
        // Compares every byte, so SpritePixels must also refill the trimmed margins exactly as an
        // untouched Image has them.
        EXPECT_EQ(SpritePixels(built.image, s).rgba, images[i].rgba);
    }
}

TEST(ReadIndex, RejectsMalformedIndexes) {
    // Wrong types, missing fields, short arrays and trims outside the sprite. For example, trim
    // [3, 0, 2, 2] ends at 3 + 2 = 5 in a sprite 4 wide.
    const char* cases[] = {
        "[]",
        R"({"width": 4, "height": 4, "pixelsPerUnit": 100, "sprites": []})",
        R"({"image": "a.png", "width": "4", "height": 4, "pixelsPerUnit": 100, "sprites": []})",
        R"({"image": "a.png", "width": 4, "height": 4, "pixelsPerUnit": 100, "sprites": [{"name": "A", "x": 0, "y": 0, "w": 1, "h": 1}]})",
        R"({"image": "a.png", "width": 4, "height": 4, "pixelsPerUnit": 100, "sprites": [{"name": "A", "x": 0, "y": 0, "w": 1, "h": 1, "pivot": ["a", 0]}]})",
        R"({"image": "a.png", "width": 4, "height": 4, "pixelsPerUnit": 100, "sprites": [{"name": "A", "x": 0, "y": 0, "w": 1, "h": 1, "pivot": [0, 0], "border": [1, 1]}]})",
        R"({"image": "a.png", "width": 4, "height": 4, "pixelsPerUnit": 100, "sprites": [{"name": "A", "x": 0, "y": 0, "w": 4, "h": 4, "pivot": [0, 0], "trim": [1, 1, 2]}]})",
        R"({"image": "a.png", "width": 4, "height": 4, "pixelsPerUnit": 100, "sprites": [{"name": "A", "x": 0, "y": 0, "w": 4, "h": 4, "pivot": [0, 0], "trim": [3, 0, 2, 2]}]})",
        R"({"image": "a.png", "width": 4, "height": 4, "pixelsPerUnit": 100, "sprites": [{"name": "A", "x": 0, "y": 0, "w": 4, "h": 4, "pivot": [0, 0], "trim": [0, -1, 2, 2]}]})",
        R"({"image": "a.png", "width": 4, "height": 4, "pixelsPerUnit": 100, "loadOnDemand": 1, "sprites": []})",
    };
    for (const char* text : cases) {
        SheetIndex index;
        // Declared inside the loop so that a message from an earlier row cannot satisfy the check
        // below.
        std::string error;
        EXPECT_FALSE(ReadIndex(text, index, error)) << text;
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace artpack
