// The title scene's intro and the background load of the game scene behind the loading bar.
#include <string>

#include "GameSceneFixture.h"
#include "engine/app/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "game/core/StoredComponents_.h"

namespace {

using nlohmann::json;

// Builds an image element and appends the extra components after its RectTransform and Image.
// extra is taken by value so that its entries can be moved out.
json Element(const char* name, float x, float y, json extra = json::array()) {
    json components = {{{"kind", "RectTransform"}, {"anchoredPosition", {x, y}}, {"size", {300, 200}}}, {{"kind", "Image"}}};
    for (json& e : extra) components.push_back(std::move(e));
    return {{"name", name}, {"components", components}};
}

json TitleScene() {
    json vs = Element("VsImage", 0, 0);
    // Zero in x and y makes the image invisible at the start; the intro has to bring it to full
    // scale.
    vs["scale"] = {0, 0, 1};
    // A braced list of name and value pairs becomes a JSON object, so the additional braces around
    // a component are what make it an array of one. The images start well away from the positions
    // the test expects at the end.
    json canvas = {{"name", "TitleCanvas"},
                   {"components", {{{"kind", "Canvas"}}}},
                   {"children",
                    {Element("BirdImage", 0, 1400), vs, Element("BowsImage", 0, -1400), Element("ArrowImage", 2500, 104),
                     Element("LoadingBar", 0, -900, {{{"kind", "Slider"}}})}}};
    json audio = {{"name", "AudioPlayer"}, {"components", {{{"kind", "AudioSource"}, {"playOnAwake", false}}}}};
    json camera = {{"name", "Main Camera"}, {"tag", "MainCamera"}, {"position", {0, 0, -10}}, {"components", {{{"kind", "Camera"}}}}};
    json loader = {{"name", "Loader"}, {"components", {{{"kind", "LoadingScript"}}}}};
    return {{"name", "Title"}, {"objects", {camera, audio, canvas, loader}}};
}

class TitleScreen : public GameSceneFixture {
protected:
    engine::Vec2 At(const char* name) { return engine::RectTransform::Of(*Find(name))->anchoredPosition(); }
    // Looks the name up on each call, so the loop below notices when the scene is replaced.
    const std::string& Active() { return run().app().scenes().activeName(); }
};

TEST_F(TitleScreen, TheIntroPlaysInFullBeforeTheGameSceneLoadsBehindTheBar) {
    LaunchTitle(TitleScene());
    Frames(1);
    Seconds(0.15f);
    // Play counts add up from launch, so each stage checks that its sound has come and, here, that
    // the next has not.
    EXPECT_EQ(Plays("Audio/TitleSounds/Whoosh1"), 1);
    EXPECT_EQ(Plays("Audio/TitleSounds/Whoosh2"), 0);
    Seconds(0.5f);
    EXPECT_EQ(Plays("Audio/TitleSounds/Whoosh2"), 1);
    Seconds(0.8f);
    EXPECT_EQ(Plays("Audio/TitleSounds/Whoosh3"), 1);
    EXPECT_EQ(Plays("Audio/TitleSounds/Arrow_Hit"), 1);
    EXPECT_EQ(Find("VsImage")->transform().localScale(), engine::Vec3(1, 1, 1));
    // However fast the load, the intro is over before it begins, and the bar shows 1 for a whole
    // second before the game scene replaces the title.
    engine::Slider* bar = Find("LoadingBar")->GetComponent<engine::Slider>();
    int frame = 0;
    // -1 means the bar has not yet reached 1.
    int firstAtOne = -1;
    // The cap of 900 frames, 15 seconds at 60 a second, ends the test if the game scene does not
    // arrive.
    for (; frame < 900 && Active() == "Title"; ++frame) {
        if (firstAtOne < 0 && bar->value() >= 1.0f) {
            firstAtOne = frame;
            EXPECT_EQ(At("BirdImage"), engine::Vec2(0, 332));
            EXPECT_EQ(At("BowsImage"), engine::Vec2(0, -121));
            EXPECT_EQ(At("ArrowImage"), engine::Vec2(0, 104));
            EXPECT_EQ(At("LoadingBar"), engine::Vec2(0, -382));
        }
        Frames(1);
    }
    // Without this, a bar that stayed below 1 would leave -1 in the subtraction and could pass.
    ASSERT_GE(firstAtOne, 0);
    // If the bar first shows 1 at frame 200, the title must still be active until frame 260.
    EXPECT_GE(frame - firstAtOne, 60);
    EXPECT_EQ(Active(), "Game");
    Frames(2);
    EXPECT_NE(StoredComponents_::UIController_, nullptr);
    EXPECT_EQ(run().LogCount(engine::LogLevel::Error, "THIS OBJECT REFERENCE IS NULL"), 0);
}

}  // namespace
