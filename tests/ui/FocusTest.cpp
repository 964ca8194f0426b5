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

}  // namespace
