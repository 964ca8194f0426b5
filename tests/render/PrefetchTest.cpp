// Images decoded ahead of a background scene load: the texture picked up is the one a direct load
// gives, a file nobody asked for is loaded as before, and what the scene did not take is freed.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/app/Headless.h"
#include "engine/app/StandardSystems.h"
#include "engine/app/SceneManager.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/render/TexturePrefetch.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// A little image whose pixels say which one it is.
void WriteImage(const fs::path& file, std::uint32_t seed) {
    FrameImage img;
    img.width = 37;
    img.height = 21;
    for (int i = 0; i < img.width * img.height; ++i) img.pixels.push_back(0xff000000u | (seed * 2654435761u + static_cast<std::uint32_t>(i) * 40503u));
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(img.SavePng(file));
}

std::vector<std::uint32_t> PixelsOf(const Texture& t) {
    std::vector<std::uint32_t> out;
    const SDL_Surface* s = t.surface();
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch);
        out.insert(out.end(), row, row + s->w);
    }
    return out;
}

class Prefetch : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("flapstrike-prefetch-" + std::to_string(::getpid()));
        fs::remove_all(root);
        for (int i = 0; i < 6; ++i) WriteImage(root / "Art" / ("Sheet" + std::to_string(i) + ".png"), static_cast<std::uint32_t>(i));
    }
    void TearDown() override {
        TexturePrefetch::DropUnclaimed();
        fs::remove_all(root);
    }
    fs::path root;
};

}  // namespace

TEST_F(Prefetch, ATakenTextureIsTheOneADirectLoadGives) {
    const fs::path one = root / "Art" / "Sheet1.png";
    std::unique_ptr<Texture> direct = Texture::Load(one);
    ASSERT_NE(direct, nullptr);
    const std::vector<std::uint32_t> directPixels = PixelsOf(*direct);
    direct.reset();  // no longer loaded: a prefetch asks for it again
    TexturePrefetch::Begin({one, root / "Art" / "Sheet2.png", root / "Art" / "Missing.png"});
    const std::unique_ptr<Texture> taken = TexturePrefetch::Take(root / "Art" / "." / "Sheet1.png");
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(PixelsOf(*taken), directPixels);
    EXPECT_EQ(TexturePrefetch::Take(one), nullptr) << "taken once only";
    EXPECT_EQ(TexturePrefetch::Take(root / "Art" / "Sheet3.png"), nullptr) << "never asked for";
    // A file that does not decode is not handed out; the caller's own load reports it.
    EXPECT_EQ(TexturePrefetch::Take(root / "Art" / "Missing.png"), nullptr);
    EXPECT_EQ(Texture::Load(root / "Art" / "Missing.png"), nullptr);
}

TEST_F(Prefetch, ABackgroundLoadDecodesWhatIsNotLoadedYetAndFreesWhatTheSceneLeft) {
    AppConfig config;
    config.assets = root;
    HeadlessRun run(config);
    run.app().AddSystem(std::make_unique<RenderSystem>());
    fs::create_directories(root / "Scenes");
    std::ofstream(root / "Scenes" / "Next.json") << R"({"objects": []})";
    const std::unique_ptr<Texture> already = Texture::Load(root / "Art" / "Sheet0.png");
    ASSERT_NE(already, nullptr);

    const AsyncLoad load = run.app().scenes().LoadAsync("Next");
    ASSERT_TRUE(load);
    EXPECT_EQ(TexturePrefetch::requested(), 5u) << "every image but the one already loaded";
    const std::unique_ptr<Texture> picked = Texture::Load(root / "Art" / "Sheet4.png");  // as the scene would
    ASSERT_NE(picked, nullptr);
    for (int i = 0; i < 10 && !load.isDone(); ++i) run.Step();
    ASSERT_TRUE(load.isDone());
    EXPECT_EQ(TexturePrefetch::requested(), 5u) << "kept for the scene's first frames";
    run.Step(3);
    EXPECT_EQ(TexturePrefetch::requested(), 0u) << "the rest is freed a few frames after the scene was built";
    EXPECT_EQ(TexturePrefetch::Take(root / "Art" / "Sheet5.png"), nullptr);
}

// The images of the first scene start decoding before there is a window or an application: the
// sheets the scene names, once each, in the file the sheet's index names, but for sheets decoded on
// demand, sheets without an index and images that are not there.
TEST_F(Prefetch, TheFirstScenesImagesAreTheSheetsItNames) {
    fs::create_directories(root / "Scenes");
    std::ofstream(root / "Scenes" / "build.json") << R"({"scenes": ["Start", "Other"]})";
    std::ofstream(root / "Scenes" / "Start.json") << R"({"objects": [
        {"components": [{"kind": "SpriteRenderer", "sheet": "Art/Sheet0", "spriteName": "A"}],
         "children": [{"components": [{"kind": "Image", "sprite": {"sheet": "Art/Sheet0", "name": "B"}}]}]},
        {"components": [{"kind": "Image", "sprite": {"sheet": "Art/Named", "name": "C"}}]},
        {"components": [{"kind": "Image", "sprite": {"sheet": "Art/Sheet2", "name": "D"}}]},
        {"components": [{"kind": "Image", "sprite": {"sheet": "Art/NoIndex", "name": "E"}}]},
        {"components": [{"kind": "Image", "sprite": {"sheet": "Art/Gone", "name": "F"}}]}]})";
    std::ofstream(root / "Scenes" / "Other.json") << R"({"objects": [{"components": [{"kind": "SpriteRenderer", "sheet": "Art/Sheet3"}]}]})";
    std::ofstream(root / "Art" / "Sheet0.json") << R"({"sprites": []})";
    std::ofstream(root / "Art" / "Named.json") << R"({"image": "Sheet1.png", "sprites": []})";
    std::ofstream(root / "Art" / "Sheet2.json") << R"({"loadOnDemand": true, "width": 37, "height": 21, "sprites": []})";
    std::ofstream(root / "Art" / "Sheet3.json") << R"({"sprites": []})";
    std::ofstream(root / "Art" / "Gone.json") << R"({"sprites": []})";
    WriteImage(root / "Art" / "NoIndex.png", 9);

    EXPECT_EQ(TexturePrefetch::ImagesNamedByScene(root / "Scenes" / "Start.json", root),
              (std::vector<fs::path>{root / "Art" / "Sheet0.png", root / "Art" / "Sheet1.png"}));
    BeginFirstSceneImages(root);
    EXPECT_EQ(TexturePrefetch::requested(), 2u);
    EXPECT_NE(TexturePrefetch::Take(root / "Art" / "Sheet1.png"), nullptr);
    // A folder in the scene file's place, or no file at all, names nothing.
    fs::create_directories(root / "Scenes" / "Folder.json");
    EXPECT_TRUE(TexturePrefetch::ImagesNamedByScene(root / "Scenes" / "Folder.json", root).empty());
    EXPECT_TRUE(TexturePrefetch::ImagesNamedByScene(root / "Scenes" / "None.json", root).empty());
    // A content folder without a scene list starts nothing.
    TexturePrefetch::DropUnclaimed();
    BeginFirstSceneImages(root / "Art");
    EXPECT_EQ(TexturePrefetch::requested(), 0u);
}
