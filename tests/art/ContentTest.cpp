// Checks the sheets the build wrote into the asset folder against what the game loads by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "tools/artpack/Image.h"
#include "tools/artpack/Sheet.h"

namespace artpack {
namespace {

namespace fs = std::filesystem;

const fs::path kAssets = FLAPSTRIKE_TEST_ASSET_DIR;

const std::vector<std::string> kSkins = {
    "DefaultBirdSpriteSheet", "DiscoBirdSpriteSheet",  "SirBirdSpriteSheet",    "NinjaBirdSpriteSheet",
    "PirateBirdSpriteSheet",  "ArmyBirdSpriteSheet",   "AviatorBirdSpriteSheet", "GradBirdSpriteSheet",
    "DoctorBirdSpriteSheet",  "NudeBirdSpriteSheet",   "PunkBirdSpriteSheet",   "WizardBirdSpriteSheet",
    "PrincessBirdSpriteSheet", "KingBirdSpriteSheet"};

// Every sheet the scenes and the game's code may load. Adding a sheet means adding it here.
std::vector<std::string> AllSheets() {
    std::vector<std::string> sheets = {
        "Art/Game/Archer",  "Art/Game/Projectiles", "Art/Game/Pickups", "Art/Game/Effects",
        "Art/Game/Background", "Art/UI/Title",      "Art/UI/Common",    "Art/UI/Buttons",
        "Art/UI/Settings",  "Art/UI/Purchased_Button", "Art/UI/Shop",   "Art/UI/HUD",
        "Art/UI/DailyRewards", "Art/UI/Tutorial",   "Art/UI/Translations/english"};
    for (const std::string& skin : kSkins) sheets.push_back("Art/Skins/" + skin);
    return sheets;
}

struct Loaded {
    bool ok = false;
    std::string error;
    SheetIndex index;
    Image image;

    const IndexedSprite* Find(const std::string& name) const {
        for (const IndexedSprite& s : index.sprites) {
            if (s.name == name) return &s;
        }
        return nullptr;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const IndexedSprite& s : index.sprites) names.push_back(s.name);
        return names;
    }
    // The sprite's own pixels, row by row, its trimmed margins transparent again.
    std::vector<std::uint8_t> Pixels(const IndexedSprite& s) const { return SpritePixels(image, s).rgba; }
};

// Sheets are decoded once for the whole run.
const Loaded& Sheet(const std::string& path) {
    static std::map<std::string, Loaded> cache;
    auto [it, inserted] = cache.try_emplace(path);
    Loaded& sheet = it->second;
    if (!inserted) return sheet;
    std::ifstream in(kAssets / (path + ".json"));
    if (!in) {
        sheet.error = path + ".json is missing from " + kAssets.string();
        return sheet;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (!ReadIndex(text.str(), sheet.index, sheet.error)) {
        sheet.error = path + ".json: " + sheet.error;
        return sheet;
    }
    const fs::path png = (kAssets / path).parent_path() / sheet.index.image;
    if (!LoadPng(png.string(), sheet.image, sheet.error)) return sheet;
    sheet.ok = true;
    return sheet;
}

TEST(BuiltSheets, EveryNamedSheetIsThereAndWellFormed) {
    for (const std::string& path : AllSheets()) {
        SCOPED_TRACE(path);
        const Loaded& sheet = Sheet(path);
        ASSERT_TRUE(sheet.ok) << sheet.error;
        EXPECT_EQ(sheet.index.image, BaseName(path) + ".png");
        EXPECT_EQ(sheet.index.pixelsPerUnit, 100);
        EXPECT_EQ(sheet.index.width, sheet.image.width);
        EXPECT_EQ(sheet.index.height, sheet.image.height);
        ASSERT_FALSE(sheet.index.sprites.empty());
        std::set<std::string> names;
        for (size_t i = 0; i < sheet.index.sprites.size(); ++i) {
            const IndexedSprite& a = sheet.index.sprites[i];
            EXPECT_TRUE(names.insert(a.name).second) << "duplicate " << a.name;
            EXPECT_GT(a.w, 0);
            EXPECT_GT(a.h, 0);
            // Its packed pixels plus their extruded padding inside the sheet, apart from every other one.
            const int aw = a.packedWidth(), ah = a.packedHeight();
            EXPECT_GE(a.x, kPadding) << a.name;
            EXPECT_GE(a.y, kPadding) << a.name;
            EXPECT_LE(a.x + aw + kPadding, sheet.image.width) << a.name;
            EXPECT_LE(a.y + ah + kPadding, sheet.image.height) << a.name;
            for (size_t j = i + 1; j < sheet.index.sprites.size(); ++j) {
                const IndexedSprite& b = sheet.index.sprites[j];
                const int bw = b.packedWidth(), bh = b.packedHeight();
                const bool apart = a.x + aw + kPadding <= b.x - kPadding || b.x + bw + kPadding <= a.x - kPadding ||
                                   a.y + ah + kPadding <= b.y - kPadding || b.y + bh + kPadding <= a.y - kPadding;
                EXPECT_TRUE(apart) << a.name << " overlaps " << b.name;
            }
            if (a.border) {
                const auto& border = *a.border;
                EXPECT_LT(border[0] + border[2], a.w) << a.name;
                EXPECT_LT(border[1] + border[3], a.h) << a.name;
            }
            // A sprite that rendered to nothing would be invisible in the game.
            const std::vector<std::uint8_t> pixels = sheet.Pixels(a);
            bool visible = false;
            for (size_t p = 3; p < pixels.size() && !visible; p += 4) visible = pixels[p] > 0;
            EXPECT_TRUE(visible) << a.name << " is fully transparent";
        }
    }
}

TEST(BuiltSheets, NothingBuiltThatTheListDoesNotName) {
    const std::vector<std::string> expected = AllSheets();
    const std::set<std::string> named(expected.begin(), expected.end());
    ASSERT_TRUE(fs::is_directory(kAssets / "Art")) << (kAssets / "Art").string();
    for (const auto& entry : fs::recursive_directory_iterator(kAssets / "Art")) {
        if (entry.path().extension() != ".json") continue;
        std::string path = fs::relative(entry.path(), kAssets).replace_extension().generic_string();
        EXPECT_TRUE(named.count(path)) << path << " is built but not listed";
    }
}

// The frames every animator may show; skins must offer each of them.
std::vector<std::string> BirdFrames() {
    std::vector<std::string> frames;
    for (const char* side : {"Right", "Left"}) {
        for (const char* mood : {"", "Worried", "ReallyWorried", "Determined", "Happy"}) {
            for (const char* pose : {"Idle", "FlapUp", "FlapDown"}) frames.push_back(std::string(side) + mood + pose);
        }
        frames.push_back(std::string(side) + "Dead");
    }
    return frames;
}

TEST(SkinSheets, EverySkinHasExactlyTheDefaultFrames) {
    const Loaded& base = Sheet("Art/Skins/DefaultBirdSpriteSheet");
    ASSERT_TRUE(base.ok) << base.error;
    EXPECT_EQ(base.Names(), BirdFrames());
    ASSERT_NE(base.Find("RightIdle"), nullptr);  // the shop shows this one
    for (const std::string& skin : kSkins) {
        SCOPED_TRACE(skin);
        const Loaded& sheet = Sheet("Art/Skins/" + skin);
        ASSERT_TRUE(sheet.ok) << sheet.error;
        EXPECT_EQ(sheet.Names(), base.Names());
        for (const IndexedSprite& frame : sheet.index.sprites) {
            const IndexedSprite* same = base.Find(frame.name);
            ASSERT_NE(same, nullptr);
            // Swapping a frame must not make the bird jump or change size.
            EXPECT_EQ(frame.w, same->w) << frame.name;
            EXPECT_EQ(frame.h, same->h) << frame.name;
            EXPECT_EQ(frame.pivot, same->pivot) << frame.name;
        }
    }
}

TEST(SkinSheets, EverySkinLooksDifferent) {
    // Keyed by the pixels as bytes of a string: the same comparison, and GCC 12 at -O2 warns falsely
    // about the ordering of byte vectors.
    std::map<std::string, std::string> seen;
    for (const std::string& skin : kSkins) {
        const Loaded& sheet = Sheet("Art/Skins/" + skin);
        ASSERT_TRUE(sheet.ok) << sheet.error;
        const IndexedSprite* idle = sheet.Find("RightIdle");
        ASSERT_NE(idle, nullptr) << skin;
        const std::vector<std::uint8_t> pixels = sheet.Pixels(*idle);
        auto [it, fresh] = seen.emplace(std::string(pixels.begin(), pixels.end()), skin);
        EXPECT_TRUE(fresh) << skin << " looks exactly like " << it->second;
    }
    // And within one skin, the left frames are not the right ones again.
    const Loaded& base = Sheet("Art/Skins/DefaultBirdSpriteSheet");
    EXPECT_NE(base.Pixels(*base.Find("RightIdle")), base.Pixels(*base.Find("LeftIdle")));
    EXPECT_NE(base.Pixels(*base.Find("RightIdle")), base.Pixels(*base.Find("RightHappyIdle")));
}

TEST(LanguageSheet, HoldsEveryImageTheInterfaceSwaps) {
    const Loaded& sheet = Sheet("Art/UI/Translations/english");
    ASSERT_TRUE(sheet.ok) << sheet.error;
    for (const char* name : {"PlayButton", "ShopButton", "SettingsButton", "FeedbackButton", "PrivacyYesButton",
                             "PrivacyNoButton", "PrivacyButton", "ContinueTitle", "GameOverTitle", "GoldTitle",
                             "SkinsTitle", "BestScoreImage", "ScoreImage"}) {
        EXPECT_NE(sheet.Find(name), nullptr) << name;
    }
}

TEST(SettingsSheet, TogglesAreTheSixthAndSeventhSprites) {
    const Loaded& sheet = Sheet("Art/UI/Settings");
    ASSERT_TRUE(sheet.ok) << sheet.error;
    ASSERT_GE(sheet.index.sprites.size(), 7u);
    const IndexedSprite& on = sheet.index.sprites[5];
    const IndexedSprite& off = sheet.index.sprites[6];
    EXPECT_EQ(on.name, "ToggleOn");
    EXPECT_EQ(off.name, "ToggleOff");
    EXPECT_EQ(on.w, off.w);
    EXPECT_EQ(on.h, off.h);
    EXPECT_NE(sheet.Pixels(on), sheet.Pixels(off));
}

TEST(ShopSheets, PurchasedSpriteFitsWherePricesWere) {
    const Loaded& purchased = Sheet("Art/UI/Purchased_Button");
    const Loaded& shop = Sheet("Art/UI/Shop");
    ASSERT_TRUE(purchased.ok) << purchased.error;
    ASSERT_TRUE(shop.ok) << shop.error;
    ASSERT_EQ(purchased.index.sprites.size(), 1u);
    const IndexedSprite& owned = purchased.index.sprites[0];
    for (const char* price : {"Price100", "Price300", "Price500", "Price700", "Price900"}) {
        const IndexedSprite* button = shop.Find(price);
        ASSERT_NE(button, nullptr) << price;
        EXPECT_EQ(button->w, owned.w) << price;
        EXPECT_EQ(button->h, owned.h) << price;
    }
}

// The colour difference between two pixel columns of a sprite: summed over the rows, and the
// largest of one pixel.
struct ColumnChange {
    long total = 0;
    int largest = 0;
};
ColumnChange ColumnDifference(const Image& sprite, int a, int b) {
    ColumnChange d;
    for (int y = 0; y < sprite.height; ++y) {
        const std::uint8_t* p = sprite.Pixel(a, y);
        const std::uint8_t* q = sprite.Pixel(b, y);
        int pixel = 0;
        for (int c = 0; c < 4; ++c) pixel += std::abs(int(p[c]) - int(q[c]));
        d.total += pixel;
        d.largest = std::max(d.largest, pixel);
    }
    return d;
}

TEST(Background, SkyAndGroundTileEveryStripWidth) {
    const Loaded& sheet = Sheet("Art/Game/Background");
    ASSERT_TRUE(sheet.ok) << sheet.error;
    for (const char* name : {"Sky", "Ground"}) {
        SCOPED_TRACE(name);
        const IndexedSprite* s = sheet.Find(name);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->w, 1920);  // 19.2 units at 100 pixels per unit
        const Image whole = SpritePixels(sheet.image, *s);
        // Across the seam (the last column, then the first again) the picture may change no more
        // than it does between neighbouring columns near either edge: every layer, and every
        // outline, goes on where the tile repeats. A line that meets the edge at another height
        // or with a notch shows as one pixel far off, even where the column totals stay small.
        const ColumnChange seam = ColumnDifference(whole, s->w - 1, 0);
        ColumnChange inside;
        for (int k = 0; k < 4; ++k) {
            for (const ColumnChange& c : {ColumnDifference(whole, k, k + 1), ColumnDifference(whole, s->w - 2 - k, s->w - 1 - k)}) {
                inside.total = std::max(inside.total, c.total);
                inside.largest = std::max(inside.largest, c.largest);
            }
        }
        EXPECT_LE(seam.total, 2 * inside.total + s->h / 8) << "seam " << seam.total << ", neighbours " << inside.total;
        EXPECT_LE(seam.largest, inside.largest + 24) << "seam " << seam.largest << ", neighbours " << inside.largest;
    }
    EXPECT_EQ(sheet.Find("Sky")->h, 1080);  // the whole 10.8-unit view
}

// The camera shows two sky tiles whenever it is off the strip's centre, so the sky holds nothing
// that is one of a kind: above the hills every row is one colour, and the sun is a sprite of its own.
TEST(Background, TheSkyAboveTheHillsIsPlainAndTheSunIsApart) {
    const Loaded& sheet = Sheet("Art/Game/Background");
    ASSERT_TRUE(sheet.ok) << sheet.error;
    const IndexedSprite* sky = sheet.Find("Sky");
    ASSERT_NE(sky, nullptr);
    const Image whole = SpritePixels(sheet.image, *sky);
    // The highest hill top is 560 pixels from the top of the tile.
    for (int y = 0; y < 540; y += 4) {
        const std::uint8_t* first = whole.Pixel(0, y);
        for (int x = 1; x < sky->w; x += 3) {
            const std::uint8_t* p = whole.Pixel(x, y);
            int d = 0;
            for (int c = 0; c < 4; ++c) d += std::abs(int(p[c]) - int(first[c]));
            ASSERT_LE(d, 6) << "row " << y << " column " << x;
        }
    }
    const IndexedSprite* sun = sheet.Find("Sun");
    ASSERT_NE(sun, nullptr);
    EXPECT_EQ(sun->w, sun->h);
}

}  // namespace
}  // namespace artpack
