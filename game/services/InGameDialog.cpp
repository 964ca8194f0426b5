#include "game/services/InGameDialog.h"

#include <algorithm>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/base/Context.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/routine/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextField.h"
#include "game/ui/InterfaceParts.h"

InGameDialog* InGameDialog::current_ = nullptr;
unsigned long long InGameDialog::backTakenFrame_ = ~0ull;

bool InGameDialog::HoldsTheBackKey() {
    return current_ != nullptr || backTakenFrame_ == engine::Time::frameCount();
}

namespace {

constexpr int kDialogSortingOrder = 100;  // above every canvas of the game
constexpr const char* kSheet = "Art/UI/Common";
constexpr float kWidth = 1040;
constexpr float kLineHeight = 58;
constexpr float kRowHeight = 56;
constexpr float kRowGap = 4;
constexpr float kTop = 100;     // below the panel's top edge, clear of the ribbon
constexpr float kBottom = 190;  // the button row and the panel's lip
constexpr float kButtonWidth = 300;
constexpr float kButtonHeight = 120;
constexpr float kButtonGap = 44;

using interface_parts::Caption;
using interface_parts::Element;
using interface_parts::Label;
using interface_parts::kInk;
using interface_parts::kShade;
using interface_parts::kWhite;

engine::Image* Picture(engine::World& world, const char* name, engine::Transform& parent, std::string_view sprite,
                       engine::Vec2 position, engine::Vec2 size, bool sliced) {
    return interface_parts::Picture(world, name, parent, kSheet, sprite, position, size, sliced);
}

}  // namespace

InGameDialog* InGameDialog::Open(std::string_view title, const std::vector<std::string>& lines,
                                 std::vector<Choice> choices, const Look& look) {
    // Opened from a service's callback, not a component: the dialog goes into the application in use.
    engine::World* world = engine::Context::CurrentWorld();
    if (!world) return nullptr;
    if (current_) current_->Close();

    engine::SceneObject* root = world->CreateObject("InGameDialog");
    engine::Canvas* canvas = root->AddComponent<engine::Canvas>();
    canvas->SetSortingOrder(kDialogSortingOrder);
    // The shade of every other screen; it also keeps presses from reaching the game behind it.
    engine::SceneObject* backdrop = Element(*world, "Backdrop", root->transform(), {0, 0}, {0, 0});
    engine::RectTransform::Of(*backdrop)->SetAnchors({0, 0}, {1, 1});
    backdrop->AddComponent<engine::Image>()->SetColor(kShade);

    const std::size_t rows = std::min(look.table.size(), kMostRows);
    const float tableHeight = rows == 0 ? 0 : static_cast<float>(rows) * (kRowHeight + kRowGap) + 20;
    const float height = kTop + kLineHeight * static_cast<float>(lines.size()) + tableHeight + kBottom;
    // Nudged down so the ribbon over the panel's top edge stays on screen as well.
    engine::SceneObject* panel = &Picture(*world, "Panel", root->transform(), "Panel", {0, -30}, {kWidth, height}, true)->object();
    InGameDialog* dialog = root->AddComponent<InGameDialog>();

    // The title on a ribbon across the panel's top edge, as long as the words need.
    engine::SceneObject* ribbon = &Picture(*world, "Ribbon", panel->transform(), "Ribbon", {0, height / 2}, {600, 120}, true)->object();
    engine::TextField* heading = Caption(*world, ribbon->transform(), title, 54, {0, 8}, {kWidth, 100});
    // Within the panel, so that on a phone held upright the ribbon and its icon stay on screen.
    const float ribbonWidth = std::clamp(heading->preferredSize().x + 240, 520.0f, kWidth - 40);
    engine::RectTransform::Of(*ribbon)->SetSizeDelta({ribbonWidth, 120});
    if (!look.icon.empty()) {
        Picture(*world, "Icon", ribbon->transform(), look.icon, {-ribbonWidth / 2 + 70, 12}, {120, 120}, false);
    }

    float y = height / 2 - kTop - kLineHeight / 2;
    for (const std::string& line : lines) {
        dialog->lines_.push_back(Label(*world, panel->transform(), line, 36, {0, y}, {kWidth - 120, kLineHeight}, kInk));
        y -= kLineHeight;
    }
    if (rows > 0) y -= 10 - kLineHeight / 2 + kRowHeight / 2;
    const float rowWidth = kWidth - 140;
    for (std::size_t i = 0; i < rows; ++i) {
        const Row& row = look.table[i];
        // Dark pills like the counters; the player's own row in the light blue of the interface panels.
        engine::Image* back = Picture(*world, "Row", panel->transform(), row.highlight ? "PanelBlue" : "CounterPill",
                                      {0, y}, {rowWidth, kRowHeight}, true);
        engine::Transform& r = back->transform();
        const engine::Vec4 ink = row.highlight ? kInk : kWhite;
        Label(*world, r, row.rank, 32, {-rowWidth / 2 + 70, 2}, {100, kRowHeight}, ink);
        Label(*world, r, row.name, 32, {-rowWidth / 2 + 130 + 250, 2}, {500, kRowHeight}, ink, engine::TextAlignH::Left);
        Label(*world, r, row.score, 32, {rowWidth / 2 - 150, 2}, {220, kRowHeight}, ink, engine::TextAlignH::Right);
        y -= kRowHeight + kRowGap;
    }

    dialog->title_ = std::string(title);
    dialog->choices_ = std::move(choices);
    // Each button as wide as its words need on one line, the row centred.
    std::vector<engine::Image*> faces;
    std::vector<float> widths;
    float rowSpan = 0;
    bool first = true;
    for (const Choice& c : dialog->choices_) {
        // The first choice is the one the dialog is for: green like every go-ahead button.
        engine::Image* face = Picture(*world, "Button", panel->transform(), first ? "ButtonGreen" : "ButtonBlue",
                                      {0, -height / 2 + 100}, {kButtonWidth, kButtonHeight}, true);
        face->SetRaycastTarget(true);
        engine::Button* button = face->object().AddComponent<engine::Button>();
        const std::string label = c.label;
        button->onClick().AddListener([dialog, label] { dialog->Choose(label); });
        // Above the button's lip; measured on one line first.
        engine::TextField* caption = Caption(*world, face->transform(), c.label, 40, {0, 7}, {kWidth, kButtonHeight - 20});
        const float width = std::max(kButtonWidth, caption->preferredSize().x + 70);
        engine::RectTransform::Of(face->object())->SetSizeDelta({width, kButtonHeight});
        for (engine::Transform* words : face->transform().children()) {  // the caption and its shadow
            if (engine::RectTransform* r = engine::RectTransform::Of(words->object())) r->SetSizeDelta({width - 30, kButtonHeight - 20});
        }
        faces.push_back(face);
        widths.push_back(width);
        rowSpan += width + (first ? 0 : kButtonGap);
        first = false;
    }
    float x = -rowSpan / 2;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        engine::RectTransform::Of(faces[i]->object())->SetAnchoredPosition({x + widths[i] / 2, -height / 2 + 100});
        x += widths[i] + kButtonGap;
    }
    current_ = dialog;
    return dialog;
}

void InGameDialog::Close() {
    if (closed_) return;
    closed_ = true;
    // Only the current dialog clears the pointer, so closing an older one leaves a newer one in
    // place.
    if (current_ == this) current_ = nullptr;
    object().world().Destroy(&object());
}

// Returns true when an open dialog has the label, even if that choice has no action. A choice that
// does not close can be chosen again.
bool InGameDialog::Choose(std::string_view label) {
    if (closed_) return false;
    for (const Choice& c : choices_) {
        if (c.label != label) continue;
        // A copy: closing lets go of the choices when the object goes.
        std::function<void()> action = c.action;
        // Closing comes before the action, so an action that opens another dialog does not have it
        // closed here. After this line only the local copy is used, not the choice.
        if (c.closes) Close();
        if (action) action();
        return true;
    }
    return false;
}

void InGameDialog::SetLine(std::size_t index, std::string_view text) {
    // An index past the last line is ignored.
    if (index < lines_.size()) lines_[index]->SetText(text);
}

const std::string& InGameDialog::line(std::size_t index) const {
    // Static, so the reference returned for a missing line stays valid.
    static const std::string none;
    return index < lines_.size() ? lines_[index]->text() : none;
}

void InGameDialog::OnUpdate() {
    if (closed_) return;
    if (engine::Input::GetBackDown() && current_ == this) {
        backTakenFrame_ = engine::Time::frameCount();
        for (auto it = choices_.rbegin(); it != choices_.rend(); ++it) {
            if (!it->closes) continue;
            Choose(std::string(it->label));
            return;
        }
        Close();
        return;
    }
    if (!onUpdate) return;
    // A copy: the callback may close the dialog.
    std::function<void(InGameDialog&)> tick = onUpdate;
    tick(*this);
}

void InGameDialog::OnDestroy() {
    // Covers a dialog destroyed without Close, for example along with its scene. The comparison
    // matters when Open has already made another dialog current.
    if (current_ == this) current_ = nullptr;
}
