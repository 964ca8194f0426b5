// The event system: what lies under a point, which button a click reaches, and the widgets that
// take the pointer (toggles, sliders, scroll views).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"

using namespace engine;

namespace {

std::vector<std::string> Names(const std::vector<RaycastResult>& hits) {
    std::vector<std::string> out;
    for (const RaycastResult& h : hits) out.push_back(h.object->name());
    return out;
}

class Events : public UiFixture {
protected:
    // Taps at a point of the canvas space: down in one frame, up in the next.
    void Tap(Vec2 canvasPoint) {
        const Vec2 s = Screen(canvasPoint);
        run().Tap(s.x, s.y);
    }
    void Press(Vec2 canvasPoint) {
        const Vec2 s = Screen(canvasPoint);
        run().PointerDown(s.x, s.y);
        run().Step();
    }
    void MoveTo(Vec2 canvasPoint) {
        const Vec2 s = Screen(canvasPoint);
        run().PointerMove(s.x, s.y);
        run().Step();
    }
    void Release(Vec2 canvasPoint) {
        const Vec2 s = Screen(canvasPoint);
        run().PointerUp(s.x, s.y);
        run().Step();
    }
    int Clicks(Button* b) {
        auto* n = new int(0);
        counters_.emplace_back(n);
        b->onClick().AddListener([n] { ++*n; });
        return static_cast<int>(counters_.size()) - 1;
    }
    int Count(int handle) const { return *counters_[static_cast<std::size_t>(handle)]; }

    std::vector<std::unique_ptr<int>> counters_;
};

}  // namespace

TEST_F(Events, HitTestSeesOnlyShownRaycastTargetsTopmostFirst) {
    Canvas* a = MakeCanvas("A", 0);
    MakeImage(a->object(), "Back", {0, 0}, {800, 600});
    Image* front = MakeImage(a->object(), "Front", {100, 0}, {200, 200});
    MakeImage(front->object(), "FrontChild", {0, 0}, {50, 50});
    MakeImage(a->object(), "Disabled", {-300, 200}, {60, 60})->SetEnabled(false);
    MakeImage(a->object(), "Inactive", {-300, -200}, {60, 60})->object().SetActive(false);
    MakeImage(a->object(), "NoRaycast", {300, 200}, {60, 60})->SetRaycastTarget(false);
    Canvas* hidden = MakeCanvas("B", 5);
    MakeImage(hidden->object(), "Cover", {300, -200}, {60, 60});
    hidden->SetEnabled(false);
    Canvas* over = MakeCanvas("C", 3);
    MakeImage(over->object(), "Overlay", {-100, 0}, {100, 100});
    // A hidden parent hides its whole subtree, whatever the children say.
    Image* group = MakeImage(a->object(), "Group", {-300, 0}, {60, 60});
    MakeImage(group->object(), "InGroup", {0, 0}, {20, 20});
    group->object().SetActive(false);
    run().Step();

    const struct {
        Vec2 at;
        std::vector<std::string> expected;
    } cases[] = {
        {{100, 0}, {"FrontChild", "Front", "Back"}},
        {{180, 90}, {"Front", "Back"}},
        {{-300, 200}, {"Back"}},
        {{-300, -200}, {"Back"}},
        {{300, 200}, {"Back"}},
        {{300, -200}, {"Back"}},
        {{-100, 0}, {"Overlay", "Back"}},
        {{-300, 0}, {"Back"}},
        {{0, 500}, {}},
    };
    std::vector<RaycastResult> hits;
    for (const auto& c : cases) {
        events().RaycastAll(Screen(c.at), hits);
        EXPECT_EQ(Names(hits), c.expected) << "at " << c.at.x << "," << c.at.y;
        EXPECT_EQ(events().IsPointerOverElement(Screen(c.at)), !c.expected.empty());
    }

    hidden->SetEnabled(true);
    events().RaycastAll(Screen({300, -200}), hits);
    EXPECT_EQ(Names(hits), (std::vector<std::string>{"Cover", "Back"}));
    a->SetEnabled(false);
    events().RaycastAll(Screen({300, -200}), hits);
    EXPECT_EQ(Names(hits), (std::vector<std::string>{"Cover"}));
}

TEST_F(Events, AClickReachesOnlyTheTopmostButtonAndOnlyWhenInteractable) {
    Canvas* c = MakeCanvas("Canvas");
    Button* lower = MakeButton(c->object(), "Lower", {0, 0}, {300, 300});
    Button* upper = MakeButton(c->object(), "Upper", {0, 0}, {100, 100});
    MakeImage(upper->object(), "Label", {0, 0}, {40, 40});  // a child graphic clicks its button
    Image* sticker = MakeImage(c->object(), "Sticker", {-120, -120}, {40, 40});  // a plain image on top
    const int lowerClicks = Clicks(lower);
    const int upperClicks = Clicks(upper);
    run().Step();

    upper->SetInteractable(false);
    Tap({0, 0});  // the disabled button on top shields the one below
    EXPECT_EQ(Count(upperClicks), 0);
    EXPECT_EQ(Count(lowerClicks), 0);
    Tap({120, 0});
    EXPECT_EQ(Count(lowerClicks), 1);
    Tap({-120, -120});  // an image that is no button takes the click too
    EXPECT_EQ(Count(lowerClicks), 1);
    sticker->SetRaycastTarget(false);
    Tap({-120, -120});
    EXPECT_EQ(Count(lowerClicks), 2);

    upper->SetInteractable(true);
    Tap({10, 10});
    EXPECT_EQ(Count(upperClicks), 1);
    EXPECT_EQ(Count(lowerClicks), 2);

    // Pressed on one thing, released on another: no click anywhere.
    Press({120, 0});
    Release({0, 0});
    Press({0, 0});
    Release({120, 0});
    Press({0, 0});
    Release({600, 0});
    EXPECT_EQ(Count(upperClicks), 1);
    EXPECT_EQ(Count(lowerClicks), 2);

    // A button that goes away while pressed never clicks.
    Press({0, 0});
    upper->object().SetActive(false);
    Release({0, 0});
    EXPECT_EQ(Count(upperClicks), 1);
    EXPECT_EQ(Count(lowerClicks), 2);  // the release over the lower one is not a click either
    upper->object().SetActive(true);

    // Down and up within one frame is a click too.
    const Vec2 s = Screen({0, 0});
    run().PointerDown(s.x, s.y);
    run().PointerUp(s.x, s.y);
    run().Step();
    EXPECT_EQ(Count(upperClicks), 2);

    // Listeners can be removed all at once.
    upper->onClick().RemoveAllListeners();
    Tap({0, 0});
    EXPECT_EQ(Count(upperClicks), 2);
}

TEST_F(Events, ButtonsShowPressedAndDisabledLooks) {
    Canvas* c = MakeCanvas("Canvas");
    Button* b = MakeButton(c->object(), "B", {0, 0}, {100, 100});
    Image* face = b->object().GetComponent<Image>();
    run().Step();
    EXPECT_EQ(face->tint(), b->normalColor());
    Press({0, 0});
    EXPECT_TRUE(b->isPressed());
    EXPECT_EQ(face->tint(), b->pressedColor());
    MoveTo({300, 0});  // slid off: no longer shown pressed
    EXPECT_FALSE(b->isPressed());
    MoveTo({10, 0});
    EXPECT_TRUE(b->isPressed());
    Release({10, 0});
    EXPECT_EQ(face->tint(), b->normalColor());
    b->SetInteractable(false);
    EXPECT_EQ(face->tint(), b->disabledColor());
    Press({0, 0});
    EXPECT_EQ(face->tint(), b->disabledColor());
    Release({0, 0});
}

TEST_F(Events, TogglesFireOnlyWhenTheirValueChanges) {
    Canvas* c = MakeCanvas("Canvas");
    Image* box = MakeImage(c->object(), "SFXToggle", {0, 0}, {80, 80});
    Image* mark = MakeImage(box->object(), "Checkmark", {0, 0}, {60, 60});
    auto* t = box->object().AddComponent<Toggle>();
    std::vector<bool> seen;
    t->onValueChanged().AddListener([&](bool on) { seen.push_back(on); });
    EXPECT_EQ(t->graphic(), mark);
    EXPECT_FLOAT_EQ(mark->drawnColor().a, 0);

    t->SetIsOn(false);  // what it already is
    EXPECT_TRUE(seen.empty());
    t->SetIsOn(true);
    t->SetIsOn(true);
    EXPECT_EQ(seen, (std::vector<bool>{true}));
    EXPECT_FLOAT_EQ(mark->drawnColor().a, 1);
    t->SetIsOnWithoutNotify(false);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_FALSE(t->isOn());

    run().Step();
    Tap({0, 0});
    EXPECT_EQ(seen, (std::vector<bool>{true, true}));
    Tap({0, 0});
    EXPECT_EQ(seen, (std::vector<bool>{true, true, false}));
    t->SetInteractable(false);
    Tap({0, 0});
    EXPECT_EQ(seen.size(), 3u);

    // The mark is a part of the toggle: once destroyed it is no longer touched.
    world().Destroy(&mark->object());
    run().Step();
    EXPECT_EQ(t->graphic(), nullptr);
    t->SetIsOn(true);
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(Events, SlidersClampTheirValueAndStretchTheirFill) {
    Canvas* c = MakeCanvas("Canvas");
    Image* track = MakeImage(c->object(), "Bar", {0, 0}, {400, 40});
    Image* fill = MakeImage(track->object(), "Fill", {0, 0}, {0, 0});
    auto* s = track->object().AddComponent<Slider>();
    s->SetFillRect(&fill->rectTransform());
    std::vector<float> seen;
    s->onValueChanged().AddListener([&](float v) { seen.push_back(v); });

    s->SetValue(0.25f);
    EXPECT_FLOAT_EQ(fill->rectTransform().anchorMax().x, 0.25f);
    EXPECT_NEAR(fill->rectTransform().size().x, 100, 1e-3f);
    s->SetValue(1.5f);
    EXPECT_FLOAT_EQ(s->value(), 1);
    s->SetValue(1);
    EXPECT_EQ(seen, (std::vector<float>{0.25f, 1}));
    s->SetValueWithoutNotify(0);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_FLOAT_EQ(fill->rectTransform().anchorMax().x, 0);

    // Pressing along an interactable slider sets it from the pointer; a display-only one ignores it.
    run().Step();
    Press({100, 0});
    EXPECT_NEAR(s->value(), 0.75f, 1e-3f);
    MoveTo({-100, 0});
    EXPECT_NEAR(s->value(), 0.25f, 1e-3f);
    Release({-100, 0});
    s->SetInteractable(false);
    Press({200, 0});
    Release({200, 0});
    EXPECT_NEAR(s->value(), 0.25f, 1e-3f);
}

namespace {

// A 400 x 200 window over a row of three 400-wide pages, the row's left edge on the window's.
struct Row {
    ScrollView* view;
    RectTransform* content;
    Button* page1Button;
};

Row MakeRow(UiFixture& f, Canvas& canvas) {
    SceneObject* panel = f.world().CreateObject("Panel", &canvas.transform());
    RectTransform::Ensure(*panel).SetSizeDelta({400, 200});
    panel->AddComponent<Image>();
    SceneObject* row = f.world().CreateObject("ScrollPanel", &panel->transform());
    auto& r = RectTransform::Ensure(*row);
    r.SetAnchors({0, 0.5f}, {0, 0.5f});
    r.SetPivot({0, 0.5f});
    r.SetSizeDelta({1200, 200});
    r.SetAnchoredPosition({0, 0});
    Button* b = nullptr;
    for (int i = 0; i < 3; ++i) {
        Image* page = f.MakeImage(*row, "Page" + std::to_string(i), {0, 0}, {380, 180});
        page->rectTransform().SetAnchors({0, 0.5f}, {0, 0.5f});
        page->rectTransform().SetAnchoredPosition({200.0f + 400.0f * static_cast<float>(i), 0});
        if (i == 0) b = page->object().AddComponent<Button>();
    }
    auto* sv = panel->AddComponent<ScrollView>();
    return {sv, &r, b};
}

}  // namespace

TEST_F(Events, ScrollViewsDragWithInertiaAndSpringBackAtTheEdges) {
    Canvas* c = MakeCanvas("Canvas");
    Row row = MakeRow(*this, *c);
    ASSERT_EQ(row.view->content(), row.content);
    int clicks = 0;
    row.page1Button->onClick().AddListener([&] { ++clicks; });
    run().Step();

    // A tap on a page's button clicks it.
    Tap({0, 0});
    EXPECT_EQ(clicks, 1);

    // A drag that starts on the button moves the row instead and clicks nothing.
    Press({0, 0});
    for (int i = 1; i <= 10; ++i) MoveTo({-30.0f * static_cast<float>(i), 0});
    EXPECT_TRUE(row.view->isDragging());
    EXPECT_NEAR(row.content->anchoredPosition().x, -300, 1e-3f);
    Release({-300, 0});
    EXPECT_EQ(clicks, 1);
    EXPECT_LT(row.view->velocity().x, -100);
    const float released = row.content->anchoredPosition().x;
    run().Step(10);
    EXPECT_LT(row.content->anchoredPosition().x, released);  // it glides on
    run().Step(240);
    EXPECT_EQ(row.view->velocity().x, 0);  // and comes to rest
    const float rest = row.content->anchoredPosition().x;
    EXPECT_GE(rest, -800 - 0.01f);  // back inside its bounds

    // Pulled past the start: the row follows less than the pointer, then springs back.
    row.content->SetAnchoredPosition({0, 0});
    Press({0, 0});
    for (int i = 1; i <= 10; ++i) MoveTo({20.0f * static_cast<float>(i), 0});
    const float stretched = row.content->anchoredPosition().x;
    EXPECT_GT(stretched, 0);
    EXPECT_LT(stretched, 200);
    Release({200, 0});
    run().Step(120);
    EXPECT_NEAR(row.content->anchoredPosition().x, 0, 0.5f);

    // Pages outside the window are clipped from hit tests.
    std::vector<RaycastResult> hits;
    events().RaycastAll(Screen({300, 0}), hits);
    EXPECT_TRUE(Names(hits).empty());

    // A row that is destroyed is let go of, not used.
    world().Destroy(&row.content->object());
    run().Step(2);
    EXPECT_EQ(row.view->content(), nullptr);
    Press({0, 0});
    MoveTo({-100, 0});
    Release({-100, 0});
}
