#include "game/ui/ComfortSettingsPage.h"

#include <iterator>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/SpriteRef.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextField.h"
#include "engine/ui/Toggle.h"
#include "game/core/StoredComponents_.h"
#include "game/ui/InterfaceParts.h"
#include "game/ui/MenuButton.h"

ComfortSettingsPage* ComfortSettingsPage::current_ = nullptr;

namespace {

using namespace interface_parts;

constexpr const char* kSettingsSheet = "Art/UI/Settings";
constexpr const char* kCommonSheet = "Art/UI/Common";
// The settings screen's toggle art: the green tick reads as "on" here, the red cross as "off".
constexpr const char* kSwitchOn = "ToggleOff";
constexpr const char* kSwitchOff = "ToggleOn";

constexpr float kPanelWidth = 960;
constexpr float kPanelY = -30;
constexpr float kRowStep = 110;
constexpr float kPanelMargin = 130;  // above the first row (clear of the ribbon) and below the last
constexpr float kLabelSize = 38;
constexpr float kLabelX = -110;
constexpr float kLabelWidth = 600;
constexpr float kSwitchX = 320;

struct SwitchRow {
    ComfortSettingsPage::Switch which;
    const char* label;
};

// Only the settings the game carries out have a row.
constexpr SwitchRow kRows[] = {
    {ComfortSettingsPage::Switch::ReduceMotion, "Reduce motion"},
    {ComfortSettingsPage::Switch::LargerText, "Larger text"},
};

}  // namespace

bool& ComfortSettingsPage::Field(ComfortSettings::Values& v, Switch s) {
    switch (s) {
        case Switch::ReduceFlashing: return v.reduceFlashing;
        case Switch::ReduceMotion: return v.reduceMotion;
        case Switch::LargerText: return v.largerText;
        case Switch::VisualSoundCues: return v.visualSoundCues;
        case Switch::OneButton: return v.oneButton;
        case Switch::SwapTouchHalves:
        case Switch::Count: break;
    }
    return v.swapTouchHalves;
}

void ComfortSettingsPage::OnCreate() {
    current_ = this;
    // A restarted scene reads the file again, so what it shows is what is kept.
    ComfortSettings::Reload();
    canvas_ = object().GetComponent<engine::Canvas>();
    Build();
}

void ComfortSettingsPage::OnStart() {
    if (engine::SceneObject* o = object().world().Find("ComfortButton")) {
        openButton_ = o->GetComponent<engine::Button>();
        if (openButton_) openButton_->onClick().AddListener([this] { StartRoutine(OpenRoutine()); });
    }
}

void ComfortSettingsPage::OnDestroy() {
    if (current_ == this) current_ = nullptr;
}

void ComfortSettingsPage::Build() {
    engine::World& world = object().world();
    engine::Transform& root = transform();
    // The shade of every screen; it also keeps presses and the focus off the settings under it.
    engine::SceneObject* shade = Element(world, "Shade", root, {0, 0}, {0, 0});
    engine::RectTransform::Of(*shade)->SetAnchors({0, 0}, {1, 1});
    shade->AddComponent<engine::Image>()->SetColor(kShade);

    const float panelHeight = 2 * kPanelMargin + kRowStep * static_cast<float>(std::size(kRows));
    engine::Image* panel = Picture(world, "ComfortPanel", root, kSettingsSheet, "SettingsPanel", {0, kPanelY},
                                   {kPanelWidth, panelHeight}, true);
    engine::Transform& p = panel->transform();
    // Wide enough for the title in larger text too.
    engine::Image* ribbon = Picture(world, "Ribbon", p, kCommonSheet, "Ribbon", {0, panelHeight / 2}, {900, 120}, true);
    engine::TextField* shadow = nullptr;
    Caption(world, ribbon->transform(), "Comfort & access", 54, {0, 8}, {880, 100}, engine::TextAlignH::Center, &shadow)
        ->SetWordWrap(false);
    shadow->SetWordWrap(false);

    engine::Image* close = Picture(world, "CloseComfortButton", p, "Art/UI/Buttons", "CloseButton",
                                   {kPanelWidth / 2 - 20, panelHeight / 2 - 20}, {110, 110}, false);
    close->SetRaycastTarget(true);
    closeButton_ = close->object().AddComponent<engine::Button>();
    closeButton_->onClick().AddListener([this] { StartRoutine(CloseRoutine()); });

    float y = panelHeight / 2 - kPanelMargin - kRowStep / 2;
    for (const SwitchRow& row : kRows) {
        const std::size_t i = static_cast<std::size_t>(row.which);
        // Plum on the pale panel, like the outlines of the settings screen's words.
        Label(world, p, row.label, kLabelSize, {kLabelX, y}, {kLabelWidth, kRowStep}, kInk, engine::TextAlignH::Left)
            ->SetWordWrap(false);
        engine::Image* face = Picture(world, "Switch", p, kSettingsSheet, kSwitchOff, {kSwitchX, y}, {180, 96}, false);
        face->SetRaycastTarget(true);
        engine::Toggle* t = face->object().AddComponent<engine::Toggle>();
        t->SetGraphic(nullptr);
        const Switch which = row.which;
        t->onValueChanged().AddListener([this, which](bool on) {
            menu_button::PlayClickSound();
            SetSwitch(which, on);
        });
        toggles_[i] = t;
        toggleImages_[i] = face;
        y -= kRowStep;
    }
    ShowSwitches();
}

void ComfortSettingsPage::ShowSwitches() {
    ComfortSettings::Values v = ComfortSettings::Get();
    for (std::size_t i = 0; i < kSwitches; ++i) {
        if (!toggles_[i]) continue;
        const bool on = Field(v, static_cast<Switch>(i));
        toggles_[i]->SetIsOnWithoutNotify(on);
        toggleImages_[i]->SetSprite(engine::LoadSheetSprite(kSettingsSheet, on ? kSwitchOn : kSwitchOff));
    }
}

void ComfortSettingsPage::SetSwitch(Switch s, bool on) {
    ComfortSettings::Values v = ComfortSettings::Get();
    Field(v, s) = on;
    ComfortSettings::Set(v);
    ShowSwitches();
}

bool ComfortSettingsPage::isOpen() const { return canvas_ && canvas_->enabled(); }

void ComfortSettingsPage::Open() {
    if (!canvas_ || isOpen()) return;
    ShowSwitches();
    canvas_->SetEnabled(true);
}

void ComfortSettingsPage::Close() {
    if (!canvas_ || !isOpen()) return;
    canvas_->SetEnabled(false);
    // Back on the settings screen, a key or the pad picks up where the player left it.
    if (openButton_ && engine::EventSystem::current()) engine::EventSystem::current()->SetFocus(openButton_);
}

bool ComfortSettingsPage::Back() {
    if (!isOpen()) return false;
    Close();
    return true;
}

void ComfortSettingsPage::OnUpdate() {}

engine::Routine ComfortSettingsPage::OpenRoutine() { return menu_button::Click(nullptr, [this] { Open(); }); }

engine::Routine ComfortSettingsPage::CloseRoutine() { return menu_button::Click(nullptr, [this] { Close(); }); }
