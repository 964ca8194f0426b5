#include "game/services/InGameDialog.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextField.h"

InGameDialog* InGameDialog::current_ = nullptr;

namespace {

constexpr int kSortingOrder = 100;  // above every canvas of the game
constexpr float kWidth = 1000;
constexpr float kLineHeight = 56;

engine::SceneObject* Box(engine::World& world, const char* name, engine::Transform& parent, engine::Vec2 position,
                         engine::Vec2 size, engine::Vec4 colour) {
    engine::SceneObject* o = world.CreateObject(name, &parent);
    engine::RectTransform& r = engine::RectTransform::Ensure(*o);
    r.SetSizeDelta(size);
    r.SetAnchoredPosition(position);
    engine::Image* image = o->AddComponent<engine::Image>();
    image->SetColor(colour);
    return o;
}

engine::TextField* Label(engine::World& world, engine::Transform& parent, std::string_view text, float size, engine::Vec2 position,
           engine::Vec2 box) {
    engine::SceneObject* o = world.CreateObject("Text", &parent);
    engine::RectTransform& r = engine::RectTransform::Ensure(*o);
    r.SetSizeDelta(box);
    r.SetAnchoredPosition(position);
    engine::TextField* t = o->AddComponent<engine::TextField>();
    t->SetRichText(false);
    t->SetFontSize(size);
    t->SetAlignment(engine::TextAlignH::Center, engine::TextAlignV::Middle);
    t->SetColor({0.16f, 0.12f, 0.08f, 1});
    t->SetRaycastTarget(false);
    t->SetText(text);
    return t;
}

}  // namespace

InGameDialog* InGameDialog::Open(std::string_view title, const std::vector<std::string>& lines,
                                 std::vector<Choice> choices) {
    engine::World* world = engine::World::Current();
    if (!world) return nullptr;
    if (current_) current_->Close();

    engine::SceneObject* root = world->CreateObject("InGameDialog");
    engine::Canvas* canvas = root->AddComponent<engine::Canvas>();
    canvas->SetSortingOrder(kSortingOrder);
    // A dimmed backdrop that also keeps presses from reaching the game behind it.
    Box(*world, "Backdrop", root->transform(), {0, 0}, {engine::Canvas::kReferenceWidth * 2, engine::Canvas::kReferenceHeight * 2},
        {0, 0, 0, 0.55f});
    const float height = 260 + kLineHeight * static_cast<float>(lines.size());
    engine::SceneObject* panel = Box(*world, "Panel", root->transform(), {0, 0}, {kWidth, height}, {0.98f, 0.93f, 0.80f, 1});
    InGameDialog* dialog = root->AddComponent<InGameDialog>();
    float y = height / 2 - 60;
    Label(*world, panel->transform(), title, 48, {0, y}, {kWidth - 60, 70});
    y -= 80;
    for (const std::string& line : lines) {
        dialog->lines_.push_back(Label(*world, panel->transform(), line, 34, {0, y}, {kWidth - 60, kLineHeight}));
        y -= kLineHeight;
    }

    dialog->title_ = std::string(title);
    dialog->choices_ = std::move(choices);
    const float buttonWidth = 280;
    const float gap = 40;
    const std::size_t n = dialog->choices_.size();
    float x = -(static_cast<float>(n) * buttonWidth + static_cast<float>(n > 0 ? n - 1 : 0) * gap) / 2 + buttonWidth / 2;
    for (const Choice& c : dialog->choices_) {
        engine::SceneObject* b = Box(*world, "Button", panel->transform(), {x, -height / 2 + 70}, {buttonWidth, 90},
                                     {0.35f, 0.62f, 0.25f, 1});
        engine::Button* button = b->AddComponent<engine::Button>();
        const std::string label = c.label;
        button->onClick().AddListener([dialog, label] { dialog->Choose(label); });
        Label(*world, b->transform(), c.label, 36, {0, 0}, {buttonWidth, 90});
        x += buttonWidth + gap;
    }
    current_ = dialog;
    return dialog;
}

void InGameDialog::Close() {
    if (closed_) return;
    closed_ = true;
    if (current_ == this) current_ = nullptr;
    object().world().Destroy(&object());
}

bool InGameDialog::Choose(std::string_view label) {
    if (closed_) return false;
    for (const Choice& c : choices_) {
        if (c.label != label) continue;
        // A copy: closing lets go of the choices when the object goes.
        std::function<void()> action = c.action;
        if (c.closes) Close();
        if (action) action();
        return true;
    }
    return false;
}

void InGameDialog::SetLine(std::size_t index, std::string_view text) {
    if (index < lines_.size()) lines_[index]->SetText(text);
}

const std::string& InGameDialog::line(std::size_t index) const {
    static const std::string none;
    return index < lines_.size() ? lines_[index]->text() : none;
}

void InGameDialog::OnUpdate() {
    if (closed_ || !onUpdate) return;
    // A copy: the callback may close the dialog.
    std::function<void(InGameDialog&)> tick = onUpdate;
    tick(*this);
}

void InGameDialog::OnDestroy() {
    if (current_ == this) current_ = nullptr;
}
