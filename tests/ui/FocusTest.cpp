// The focus: the arrow keys, the d-pad and the stick walk it among the buttons a tap could reach,
// Enter and the pad's south button press the focused one, and its ring shows while keys are used.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/input/Input.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/FocusRingStyle.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"

using namespace engine;

namespace {

class Focus : public UiFixture {
protected:
    void Key(engine::Key k) {
        run().KeyDown(k);
        run().Step();
        run().KeyUp(k);
        run().Step();
    }
    void Pad(GamepadButton b) {
        run().ButtonDown(b);
        run().Step();
        run().ButtonUp(b);
        run().Step();
    }
    std::string FocusedName() {
        Selectable* s = events().focused();
        return s ? s->object().name() : std::string("none");
    }
    // Gold quads in the draw list: the focus ring's band.
    int RingQuads() {
        run().app().RequestRender();
        run().Step();
        int n = 0;
        for (const UiDrawItem& item : events().drawList()) {
            if (!item.sprite && item.kind == UiDrawItem::Kind::Quad && item.color.r == 1 && item.color.b < 0.3f) ++n;
        }
        return n;
    }
};

TEST_F(Focus, ArrowsWalkAGridEnterPressesAndTheRingFollowsTheKeys) {
    // A 2 x 2 grid and a wide button below it:
    //   TL  TR
    //   BL  BR
    //    Wide
    Canvas* c = MakeCanvas("Menu");
    MakeButton(c->object(), "TL", {-200, 200}, {150, 100});
    MakeButton(c->object(), "TR", {200, 200}, {150, 100});
    MakeButton(c->object(), "BL", {-200, 0}, {150, 100});
    Button* br = MakeButton(c->object(), "BR", {200, 0}, {150, 100});
    MakeButton(c->object(), "Wide", {0, -250}, {700, 100});
    int clicks = 0;
    br->onClick().AddListener([&] { ++clicks; });
    run().Step();
    EXPECT_EQ(FocusedName(), "none");
    EXPECT_EQ(RingQuads(), 0);

    // The first key only shows the focus, on the top-left button.
    Key(engine::Key::Down);
    EXPECT_EQ(FocusedName(), "TL");
    EXPECT_EQ(RingQuads(), 4);
    struct Step {
        engine::Key key;
        GamepadButton pad;
        const char* lands;
    } steps[] = {
        {engine::Key::Right, GamepadButton::Other, "TR"},
        {engine::Key::Right, GamepadButton::Other, "TR"},  // nothing further right: it stays
        {engine::Key::Other, GamepadButton::DpadDown, "BR"},
        {engine::Key::Other, GamepadButton::DpadDown, "Wide"},
        {engine::Key::Up, GamepadButton::Other, "BL"},  // both above are as near; the left one comes first in draw order
        {engine::Key::Other, GamepadButton::StickRight, "BR"},
    };
    for (const Step& s : steps) {
        if (s.key != engine::Key::Other) Key(s.key);
        if (s.pad != GamepadButton::Other) Pad(s.pad);
        EXPECT_EQ(FocusedName(), s.lands);
    }
    Key(engine::Key::Return);
    Pad(GamepadButton::South);
    Key(engine::Key::KeypadEnter);
    EXPECT_EQ(clicks, 3);
    br->SetInteractable(false);
    Key(engine::Key::Return);  // a button that cannot be pressed loses the focus and is not pressed
    EXPECT_EQ(clicks, 3);
    br->SetInteractable(true);

    // The pointer hides the ring; the focus stays where it was for the next key.
    run().PointerDown(5, 5);
    run().Step();
    run().PointerUp(5, 5);
    run().Step();
    EXPECT_EQ(RingQuads(), 0);
}

TEST_F(Focus, OnlyWhatATapCouldReachTakesTheFocus) {
    Canvas* menu = MakeCanvas("Menu", 0);
    MakeButton(menu->object(), "Covered", {-400, 0}, {150, 100});
    MakeButton(menu->object(), "OffScreen", {-400, 900}, {150, 100});
    Button* keysOnly = MakeButton(menu->object(), "PointerOnly", {-400, -300}, {150, 100});
    keysOnly->SetNavigation(Selectable::Navigation::None);
    Button* disabled = MakeButton(menu->object(), "Disabled", {0, -300}, {150, 100});
    disabled->SetInteractable(false);
    MakeButton(menu->object(), "Open", {400, 0}, {150, 100});
    auto* toggle = MakeImage(menu->object(), "Toggle", {400, -300}, {100, 100})->object().AddComponent<Toggle>();
    Canvas* dialog = MakeCanvas("Dialog", 1);
    MakeImage(dialog->object(), "Cover", {-400, 0}, {300, 300});
    run().Step();
    std::vector<Selectable*> can;
    events().FocusCandidates(can);
    std::vector<std::string> names;
    for (Selectable* s : can) names.push_back(s->object().name());
    EXPECT_EQ(names, (std::vector<std::string>{"Open", "Toggle"}));

    // A toggle takes Enter as a click.
    Key(engine::Key::Down);
    Key(engine::Key::Down);
    ASSERT_EQ(FocusedName(), "Toggle");
    Key(engine::Key::Return);
    EXPECT_TRUE(toggle->isOn());

    // A hidden canvas takes its buttons out; the focus on one of them is dropped.
    dialog->SetEnabled(false);
    menu->SetEnabled(false);
    run().Step();
    EXPECT_EQ(FocusedName(), "none");
    Key(engine::Key::Down);
    EXPECT_EQ(FocusedName(), "none");
}

TEST_F(Focus, AStyledRingIsTheStylesSpriteInNineSlicesAroundTheButtonWithItsGap) {
    // A 30 x 30 ring sprite with 10-pixel borders.
    const std::vector<std::uint32_t> pixels(30 * 30, 0xffffd23f);
    auto sheet = SpriteSheet::Create(Texture::FromPixels(30, 30, pixels), {{"Ring", {0, 0, 30, 30}, {0.5f, 0.5f}, std::array<int, 4>{10, 10, 10, 10}}});
    Canvas* c = MakeCanvas("Menu");
    MakeButton(c->object(), "Only", {0, 0}, {200, 100});
    SceneObject* styleObject = world().CreateObject("Ring");
    auto* style = styleObject->AddComponent<FocusRingStyle>();
    style->Load(nlohmann::json{{"gap", 6}, {"inset", 4}});
    style->SetSprite(sheet->Find("Ring"));
    run().Step();
    Key(engine::Key::Down);
    ASSERT_EQ(FocusedName(), "Only");
    run().app().RequestRender();
    run().Step();
    Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
    int slices = 0;
    for (const UiDrawItem& item : events().drawList()) {
        if (item.sprite != sheet->Find("Ring")) continue;
        ++slices;
        for (const Vec2& p : item.corners) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
    }
    EXPECT_EQ(slices, 9);
    // The button spans 200 x 100 canvas units around the middle; the ring reaches 10 further each
    // way, and the screen shows 1080 canvas units over its height.
    const float k = static_cast<float>(run().app().frontEnd().height()) / 1080.0f;
    const Vec2 mid = Screen({0, 0});
    EXPECT_NEAR(lo.x, mid.x - 110 * k, 0.01f);
    EXPECT_NEAR(hi.x, mid.x + 110 * k, 0.01f);
    EXPECT_NEAR(lo.y, mid.y - 60 * k, 0.01f);
    EXPECT_NEAR(hi.y, mid.y + 60 * k, 0.01f);
    // Without the style the plain frame comes back.
    styleObject->SetActive(false);
    EXPECT_EQ(RingQuads(), 4);
}

TEST_F(Focus, AFocusedSliderStepsAlongItsTrackAndLetsTheFocusGoAcrossIt) {
    //   Music   (a volume slider, 0 to 1)
    //   Count   (whole numbers 0 to 5, filling from the right)
    //   Done
    Canvas* c = MakeCanvas("Settings");
    auto* music = MakeImage(c->object(), "Music", {0, 200}, {400, 60})->object().AddComponent<Slider>();
    auto* count = MakeImage(c->object(), "Count", {0, 0}, {400, 60})->object().AddComponent<Slider>();
    count->SetRange(0, 5);
    count->SetWholeNumbers(true);
    count->SetDirection(Slider::Direction::RightToLeft);
    MakeButton(c->object(), "Done", {0, -200}, {200, 100});
    music->SetValue(0.5f);
    std::vector<float> heard;
    music->onValueChanged().AddListener([&](float v) { heard.push_back(v); });
    run().Step();
    Key(engine::Key::Down);
    ASSERT_EQ(FocusedName(), "Music");

    struct Step {
        engine::Key key;
        GamepadButton pad;
        const char* focused;
        float music;
        float count;
    } steps[] = {
        {engine::Key::Right, GamepadButton::Other, "Music", 0.6f, 0},
        {engine::Key::Other, GamepadButton::DpadRight, "Music", 0.7f, 0},
        {engine::Key::Left, GamepadButton::Other, "Music", 0.6f, 0},
        {engine::Key::Other, GamepadButton::DpadLeft, "Music", 0.5f, 0},
        {engine::Key::Down, GamepadButton::Other, "Count", 0.5f, 0},  // across the track: the focus walks on
        {engine::Key::Left, GamepadButton::Other, "Count", 0.5f, 1},  // filling from the right, left is up
        {engine::Key::Left, GamepadButton::Other, "Count", 0.5f, 2},
        {engine::Key::Right, GamepadButton::Other, "Count", 0.5f, 1},
        {engine::Key::Right, GamepadButton::Other, "Count", 0.5f, 0},
        {engine::Key::Right, GamepadButton::Other, "Count", 0.5f, 0},  // at its end it stays, focus and all
        {engine::Key::Down, GamepadButton::Other, "Done", 0.5f, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.focused);
        if (s.key != engine::Key::Other) Key(s.key);
        if (s.pad != GamepadButton::Other) Pad(s.pad);
        EXPECT_EQ(FocusedName(), s.focused);
        EXPECT_FLOAT_EQ(music->value(), s.music);
        EXPECT_FLOAT_EQ(count->value(), s.count);
    }
    EXPECT_EQ(heard.size(), 4u);

    // Ten presses from anywhere reach the end exactly, and from between two steps the first press
    // lands on the next step rather than a step further.
    music->SetValue(0.33f);
    Key(engine::Key::Up);
    Key(engine::Key::Up);
    ASSERT_EQ(FocusedName(), "Music");
    Key(engine::Key::Right);
    EXPECT_FLOAT_EQ(music->value(), 0.4f);
    for (int i = 0; i < 10; ++i) Key(engine::Key::Right);
    EXPECT_FLOAT_EQ(music->value(), 1);
    for (int i = 0; i < 10; ++i) Key(engine::Key::Left);
    EXPECT_FLOAT_EQ(music->value(), 0);

    // A slider that only shows a value (a loading bar) lets the keys pass.
    music->SetInteractable(false);
    run().Step();
    EXPECT_NE(FocusedName(), "Music");
}

}  // namespace
