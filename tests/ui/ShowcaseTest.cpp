// The interface showcase headless: drawn offscreen, clicked, screenshot written.
#include <gtest/gtest.h>

#include "Showcase.h"
#include "engine/app/Headless.h"
#include "engine/app/StandardSystems.h"
#include "engine/assets/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/Toggle.h"

using namespace engine;

// The test runs the shared drawing check first and attaches its listeners afterwards, so the
// counters record only the three taps made here.
TEST(Showcase, DrawsItsWidgetsHeadlessAndAnswersTaps) {
    showcase::Assets assets;
    RegisterEngineComponents();
    AppConfig config;
    config.width = 1280;
    config.height = 720;
    config.assets = assets.root;
    HeadlessRun run(config);
    InstallStandardSystems(run.app());
    showcase::RunAndCheck(run.app(), UI_SHOWCASE_SHOT_DIR "/showcase-headless.png");

    auto* play = run.world().Find("PlayButton")->GetComponent<Button>();
    auto* shop = run.world().Find("ShopButton")->GetComponent<Button>();
    auto* toggle = run.world().Find("SFXToggle")->GetComponent<Toggle>();
    int plays = 0;
    int shops = 0;
    // The listeners capture the counters by reference, so they may be called only while this body
    // runs.
    play->onClick().AddListener([&] { ++plays; });
    shop->onClick().AddListener([&] { ++shops; });
    // The canvas is 1080 units high and the screen 720 pixels, so 120 units above the centre
    // become 80 pixels and 400 units across about 267.
    const float k = 720.0f / 1080.0f;
    run.Tap(640, 360 + 120 * k);  // on the label: it is not a raycast target, the button takes it
    run.Tap(640, 360 - 40 * k);
    run.Tap(640 + 400 * k, 360 + 120 * k);
    EXPECT_EQ(plays, 1);
    EXPECT_EQ(shops, 0);
    EXPECT_FALSE(toggle->isOn());
}
