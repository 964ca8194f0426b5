/*
 * Builds the comfort page in code and keeps it in step with the stored settings and the player's
 * input. OnCreate reloads the settings and makes the elements once, in the landscape layout, while
 * Place records where the movable ones stand in both layouts for Layout to switch between. A
 * change copies the whole settings value, edits it and hands it back through ComfortSettings::Set,
 * and the Show methods then redraw from what is stored. Choosing a key takes two steps: Wait marks
 * one action and device, then OnUpdate polls the input until a press, a tap or the time limit ends
 * the wait.
 */
#include "game/ui/ComfortSettingsPage.h"

#include <cctype>
#include <iterator>

#include "engine/base/Context.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/SdlInput.h"
#include "engine/render/SpriteRef.h"
#include "engine/routine/Time.h"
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
using Action = ComfortSettings::Action;
using engine::GamepadButton;
using engine::Key;

constexpr const char* kSettingsSheet = "Art/UI/Settings";
constexpr const char* kCommonSheet = "Art/UI/Common";
// The settings screen's toggle art: the green tick reads as "on" here, the red cross as "off".
constexpr const char* kSwitchOn = "ToggleOff";
constexpr const char* kSwitchOff = "ToggleOn";

// Two layouts: side by side on a landscape screen (switches on the left, controls on the right)
// and, held upright, one column 1080 units across (switches above controls). Every row is tall
// enough for a thumb-sized button on a 4:3 tablet too, whose layout is 1700 units wide.
constexpr float kRowStep = 125;
constexpr float kTopMargin = 110;  // above the first row, clear of the ribbon
constexpr float kBottomMargin = 50;
constexpr float kPanelY = -40;
constexpr float kWidePanelWidth = 1640;
constexpr float kUprightPanelWidth = 1040;
constexpr float kLabelSize = 38;
constexpr float kSwitchLabelWidth = 430;
constexpr float kUprightSwitchLabelWidth = 560;
constexpr float kActionWidth = 240;
constexpr float kKeyWidth = 250;
constexpr float kPadWidth = 290;
// Less than kRowStep, so 9 units stay free between one row's button and the next.
constexpr float kBindingHeight = 116;
constexpr float kBindingSize = 28;
constexpr float kCloseSize = 120;

// Where each column stands, landscape and upright (x of the centres).
struct Columns {
    float switchLabel, switchFace, action, key, pad, reset;
};
// Offsets from the panel's centre, which is 820 units from either side. Columns must not overlap:
// the key buttons span 220 to 470 and the pad buttons 485 to 775. The reset button stands midway
// between the two, (345 + 630) / 2, rounded down.
constexpr Columns kWide{-555, -230, 70, 345, 630, 487};
// The panel reaches only 520 units each way here. Switches and controls can use the same stretch
// of x because they stand in different rows; the switch labels begin at -435 and the switches end
// at 435.
constexpr Columns kUpright{-155, 345, -310, -20, 290, 0};
// A wait for a key ends by itself after this long (seconds of real time).
constexpr float kLongestWait = 6;

struct SwitchRow {
    ComfortSettingsPage::Switch which;
    const char* label;
};

// Only the settings the game carries out have a row.
constexpr SwitchRow kRows[] = {
    {ComfortSettingsPage::Switch::ReduceFlashing, "Reduce flashing"},
    {ComfortSettingsPage::Switch::ReduceMotion, "Reduce motion"},
    {ComfortSettingsPage::Switch::LargerText, "Larger text"},
    {ComfortSettingsPage::Switch::VisualSoundCues, "Visual sound cues"},
    {ComfortSettingsPage::Switch::OneButton, "One-button flaps"},
    {ComfortSettingsPage::Switch::SwapTouchHalves, "Swap touch sides"},
};
constexpr std::size_t kControlRows = ComfortSettings::kActions + 2;  // a heading, the actions, the reset
// Side by side, the taller column sets the height: six switches against four actions plus two
// gives 6 rows.
constexpr std::size_t kWideRows = std::size(kRows) > kControlRows ? std::size(kRows) : kControlRows;
// Stacked, the columns add up to 6 + 6 = 12 rows, so a new switch or action always lengthens this
// layout.
constexpr std::size_t kUprightRows = std::size(kRows) + kControlRows;

// Six rows give 110 + 50 + 750 = 910 units, twelve give 1660.
constexpr float PanelHeight(std::size_t rows) { return kTopMargin + kBottomMargin + kRowStep * static_cast<float>(rows); }
// The centre of a row, from the panel's centre.
constexpr float RowY(std::size_t rows, std::size_t row) {
    // Row 0 is the top one and y grows upwards. With six rows the first centre is 455 - 110 - 62.5
    // = 282.5 and the last, five steps down, is -342.5, which leaves the bottom margin of 50 under
    // its lower edge.
    return PanelHeight(rows) / 2 - kTopMargin - kRowStep / 2 - kRowStep * static_cast<float>(row);
}

// Indexed by the number of the Action, so the order here has to follow that enum.
constexpr const char* kActionLabels[ComfortSettings::kActions] = {"Flap left", "Flap right", "Egg", "Pause"};

std::string Upper(std::string s) {
    // toupper accepts only unsigned char values and EOF, and a plain char may be negative, hence
    // the cast.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The pad's buttons by where they sit, since their letters differ from pad to pad.
const char* PadName(GamepadButton b) {
    // There is no default case, so a compiler can warn when a button joins the enum without a name
    // here.
    switch (b) {
        case GamepadButton::South: return "SOUTH";
        case GamepadButton::East: return "EAST";
        case GamepadButton::West: return "WEST";
        case GamepadButton::North: return "NORTH";
        case GamepadButton::Back: return "BACK";
        case GamepadButton::Guide: return "GUIDE";
        case GamepadButton::Start: return "START";
        case GamepadButton::LeftStick: return "L-STICK";
        case GamepadButton::RightStick: return "R-STICK";
        case GamepadButton::LeftShoulder: return "LB";
        case GamepadButton::RightShoulder: return "RB";
        case GamepadButton::DpadUp: return "D-UP";
        case GamepadButton::DpadDown: return "D-DOWN";
        case GamepadButton::DpadLeft: return "D-LEFT";
        case GamepadButton::DpadRight: return "D-RIGHT";
        case GamepadButton::StickLeft: return "STICK L";
        case GamepadButton::StickRight: return "STICK R";
        case GamepadButton::StickUp: return "STICK UP";
        case GamepadButton::StickDown: return "STICK DN";
        case GamepadButton::Other:
        case GamepadButton::Count: break;
    }
    return "";
}

// Empty slots hold T::Other and are left out: two keys read "LEFT / A", a single one stands
// without the slash whichever slot it is in, and two empty slots read "NONE".
template <class T, class Name>
std::string Joined(const std::array<T, 2>& slots, Name name) {
    std::string out;
    for (T v : slots) {
        if (v == T::Other) continue;
        if (!out.empty()) out += " / ";
        out += name(v);
    }
    return out.empty() ? "NONE" : out;
}

// Gives value to one action and takes it from any other that had it, so no two actions share it
// afterwards. Say Flap left has {Left, A} and Egg has only Down: binding Down to Flap left hands
// Left to Egg and leaves Flap left with Down alone. Had Egg held {Down, E}, it would keep just E.
// The slots argument is a member pointer, so the same steps serve keys and gamepad buttons.
template <class T>
void BindSlot(std::array<ComfortSettings::Binding, ComfortSettings::kActions>& all, std::size_t action, T value,
              std::array<T, 2> ComfortSettings::Binding::*slots) {
    std::array<T, 2>& mine = all[action].*slots;
    // Read before the action's slots are overwritten, because another action may be given it
    // below.
    const T old = mine[0];
    for (std::size_t other = 0; other < all.size(); ++other) {
        if (other == action) continue;
        std::array<T, 2>& theirs = all[other].*slots;
        for (T& slot : theirs) {
            if (slot != value) continue;
            const T& spare = &slot == &theirs[0] ? theirs[1] : theirs[0];
            // The old value is passed on only when the other action would be left with nothing,
            // and not when it equals the value being taken away, which would put the duplicate
            // straight back. If the old slot was empty, the other action ends up with none.
            slot = spare == T::Other && old != value ? old : T::Other;
        }
        // Their remaining one moves to the front, where the page shows it first.
        if (theirs[0] == T::Other) std::swap(theirs[0], theirs[1]);
    }
    // This clears the second slot too, so the action answers to the new value alone.
    mine = {value, T::Other};
}

}  // namespace

// Returns a reference so that one mapping serves both reading and writing; the Values passed in
// must outlive it. Count has no field of its own and ends at swapTouchHalves, because a reference
// has to name something.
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

// Edits only the Values passed in; the caller still has to hand them to ComfortSettings::Set. Keys
// and buttons sit in separate arrays, so a new key never moves a button.
void ComfortSettingsPage::Bind(ComfortSettings::Values& v, Action a, Key key) {
    BindSlot(v.bindings, static_cast<std::size_t>(a), key, &ComfortSettings::Binding::keys);
}

void ComfortSettingsPage::Bind(ComfortSettings::Values& v, Action a, GamepadButton button) {
    BindSlot(v.bindings, static_cast<std::size_t>(a), button, &ComfortSettings::Binding::buttons);
}

void ComfortSettingsPage::OnCreate() {
    current_ = this;
    // A restarted scene reads the file again, so what it shows is what is kept.
    ComfortSettings::Reload();
    // Without a canvas the page can never be open: isOpen stays false, and Open and Layout return
    // at once.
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
    // A newer page may have registered itself before this one goes, and its pointer must stay.
    if (current_ == this) current_ = nullptr;
}

// Elements are made at their landscape places, which matches upright_ starting as false, so Layout
// has nothing to move until the screen is taller than wide. An element that must move or change
// size when upright also needs a Place call here, or it stays as built.
void ComfortSettingsPage::Build() {
    engine::World& world = object().world();
    engine::Transform& root = transform();
    // The shade of every screen; it also keeps presses and the focus off the settings under it.
    engine::SceneObject* shade = Element(world, "Shade", root, {0, 0}, {0, 0});
    // Anchors at opposite corners stretch the shade over the whole root in either layout, so it
    // needs no Place call.
    engine::RectTransform::Of(*shade)->SetAnchors({0, 0}, {1, 1});
    shade->AddComponent<engine::Image>()->SetColor(kShade);

    const float wideHeight = PanelHeight(kWideRows);
    const float uprightHeight = PanelHeight(kUprightRows);
    engine::Image* panel = Picture(world, "ComfortPanel", root, kSettingsSheet, "SettingsPanel", {0, kPanelY},
                                   {kWidePanelWidth, wideHeight}, true);
    Place(panel->rectTransform(), {0, kPanelY}, {0, kPanelY}, {kWidePanelWidth, wideHeight}, {kUprightPanelWidth, uprightHeight});
    engine::Transform& p = panel->transform();
    // Wide enough for the title in larger text too.
    engine::Image* ribbon = Picture(world, "Ribbon", p, kCommonSheet, "Ribbon", {0, wideHeight / 2}, {900, 120}, true);
    Place(ribbon->rectTransform(), {0, wideHeight / 2}, {0, uprightHeight / 2});
    engine::TextField* shadow = nullptr;
    Caption(world, ribbon->transform(), "Comfort & access", 54, {0, 8}, {880, 100}, engine::TextAlignH::Center, &shadow)
        ->SetWordWrap(false);
    // The shadow is a text of its own and needs the same setting, or its lines could break
    // differently from the title's.
    shadow->SetWordWrap(false);

    // The button's centre is 75 units in from the panel's top right corner: (745, 380) here and
    // (445, 755) upright. With half its size being 60, 15 units stay free at the edges.
    const engine::Vec2 closeAt{kWidePanelWidth / 2 - 75, wideHeight / 2 - 75};
    engine::Image* close = Picture(world, "CloseComfortButton", p, "Art/UI/Buttons", "CloseButton", closeAt,
                                   {kCloseSize, kCloseSize}, false);
    Place(close->rectTransform(), closeAt, {kUprightPanelWidth / 2 - 75, uprightHeight / 2 - 75});
    close->SetRaycastTarget(true);
    closeButton_ = close->object().AddComponent<engine::Button>();
    closeButton_->onClick().AddListener([this] { StartRoutine(CloseRoutine()); });

    // The place on the page comes from the position in kRows, but the toggle is stored under its
    // enum value, so rows can change order without breaking toggle() or ShowSwitches.
    for (std::size_t r = 0; r < std::size(kRows); ++r) {
        const SwitchRow& row = kRows[r];
        const std::size_t i = static_cast<std::size_t>(row.which);
        const float y = RowY(kWideRows, r);
        const float uprightY = RowY(kUprightRows, r);
        // Plum on the pale panel, like the outlines of the settings screen's words.
        engine::TextField* label = Label(world, p, row.label, kLabelSize, {kWide.switchLabel, y}, {kSwitchLabelWidth, kRowStep},
                                         kInk, engine::TextAlignH::Left);
        label->SetWordWrap(false);
        Place(label->rectTransform(), {kWide.switchLabel, y}, {kUpright.switchLabel, uprightY}, {kSwitchLabelWidth, kRowStep},
              {kUprightSwitchLabelWidth, kRowStep});
        engine::Image* face = Picture(world, "Switch", p, kSettingsSheet, kSwitchOff, {kWide.switchFace, y}, {180, 96}, false);
        Place(face->rectTransform(), {kWide.switchFace, y}, {kUpright.switchFace, uprightY});
        face->SetRaycastTarget(true);
        engine::Toggle* t = face->object().AddComponent<engine::Toggle>();
        // The toggle gets no graphic of its own to show and hide; ShowSwitches swaps the whole
        // picture instead.
        t->SetGraphic(nullptr);
        // Copied into the listener, which runs long after this turn of the loop has ended.
        const Switch which = row.which;
        t->onValueChanged().AddListener([this, which](bool on) {
            menu_button::PlayClickSound();
            SetSwitch(which, on);
        });
        toggles_[i] = t;
        toggleImages_[i] = face;
    }
    BuildControls(p);
    ShowSwitches();
    ShowControls();
}

// Takes the size the element has at this moment for both layouts, so the size must be set before
// the call.
void ComfortSettingsPage::Place(engine::RectTransform& rect, engine::Vec2 wide, engine::Vec2 upright) {
    Place(rect, wide, upright, rect.sizeDelta(), rect.sizeDelta());
}

void ComfortSettingsPage::Place(engine::RectTransform& rect, engine::Vec2 wide, engine::Vec2 upright, engine::Vec2 wideSize,
                                engine::Vec2 uprightSize) {
    // Layout writes through this bare pointer later, so a placed element has to live as long as
    // the page lays itself out.
    placed_.push_back({&rect, wide, upright, wideSize, uprightSize});
}

// Runs every frame and returns early unless the shape has flipped. A 1920 by 1080 canvas is wide,
// 1080 by 1920 is upright, and a square one counts as wide.
void ComfortSettingsPage::Layout() {
    if (!canvas_) return;
    const engine::Vec2 size = canvas_->size();
    const bool upright = size.x < size.y;
    if (upright == upright_) return;
    upright_ = upright;
    for (const Placed& e : placed_) {
        e.rect->SetAnchoredPosition(upright ? e.upright : e.wide);
        e.rect->SetSizeDelta(upright ? e.uprightSize : e.wideSize);
    }
}

// The helpers below read the shared row counter at the time of each call, so the order of calls
// and increments decides where things land: row 0 holds the headings, rows 1 to 4 the actions and
// row 5 the reset.
void ComfortSettingsPage::BuildControls(engine::Transform& p) {
    engine::World& world = object().world();
    // The controls' rows: beside the switches when wide, below them upright.
    std::size_t row = 0;
    auto at = [&](float wideX, float uprightX) {
        // Upright, the controls start after the six switch rows. The first action, row 1, stands
        // at 157.5 when wide and, as row 7 of twelve, at -217.5 upright.
        return std::pair<engine::Vec2, engine::Vec2>{{wideX, RowY(kWideRows, row)},
                                                     {uprightX, RowY(kUprightRows, std::size(kRows) + row)}};
    };
    auto label = [&](std::string_view text, float wideX, float uprightX, float width, engine::TextAlignH align) {
        const auto [wide, upright] = at(wideX, uprightX);
        engine::TextField* t = Label(world, p, text, kLabelSize, wide, {width, kRowStep}, kInk, align);
        t->SetWordWrap(false);
        Place(t->rectTransform(), wide, upright);
    };
    label("Keys", kWide.key, kUpright.key, kKeyWidth, engine::TextAlignH::Center);
    label("Gamepad", kWide.pad, kUpright.pad, kPadWidth + 40, engine::TextAlignH::Center);
    // The text and its shadow go back through references to the member arrays, because
    // ShowControls rewrites both later. The listener copies action and pad, since the locals here
    // are gone by the time it runs.
    auto bindingButton = [&](float wideX, float uprightX, float width, std::size_t action, bool pad, engine::TextField*& text,
                             engine::TextField*& shade) {
        const auto [wide, upright] = at(wideX, uprightX);
        engine::Image* face = Picture(world, pad ? "PadBinding" : "KeyBinding", p, kCommonSheet, "ButtonBlue", wide,
                                      {width, kBindingHeight}, true);
        Place(face->rectTransform(), wide, upright);
        face->SetRaycastTarget(true);
        engine::Button* b = face->object().AddComponent<engine::Button>();
        b->onClick().AddListener([this, action, pad] {
            // A press that arrives while waiting (Enter, the south button) is the key being chosen.
            if (waiting_) return;
            StartRoutine(menu_button::Click(nullptr, [this, action, pad] { Wait(action, pad); }));
        });
        text = Caption(world, face->transform(), "", kBindingSize, {0, 6}, {width - 20, kBindingHeight - 10},
                       engine::TextAlignH::Center, &shade);
        text->SetWordWrap(false);
        shade->SetWordWrap(false);
        return b;
    };
    for (std::size_t a = 0; a < kActions; ++a) {
        ++row;
        label(kActionLabels[a], kWide.action, kUpright.action, kActionWidth, engine::TextAlignH::Left);
        keyButtons_[a] = bindingButton(kWide.key, kUpright.key, kKeyWidth, a, false, keyTexts_[a], keyShadows_[a]);
        padButtons_[a] = bindingButton(kWide.pad, kUpright.pad, kPadWidth, a, true, padTexts_[a], padShadows_[a]);
    }
    ++row;
    const auto [wide, upright] = at(kWide.reset, kUpright.reset);
    engine::Image* reset = Picture(world, "ResetControls", p, kCommonSheet, "ButtonGreen", wide, {480, kBindingHeight}, true);
    Place(reset->rectTransform(), wide, upright);
    reset->SetRaycastTarget(true);
    resetButton_ = reset->object().AddComponent<engine::Button>();
    resetButton_->onClick().AddListener([this] {
        StartRoutine(menu_button::Click(nullptr, [this] {
            // A wait left running could bind the next key pressed over the fresh defaults.
            StopWaiting();
            // Starting from the current values keeps the switches as they are; only the bindings
            // are replaced.
            ComfortSettings::Values v = ComfortSettings::Get();
            v.bindings = ComfortSettings::DefaultBindings();
            ComfortSettings::Set(v);
            ShowControls();
        }));
    });
    Caption(world, reset->transform(), "Reset controls", kBindingSize, {0, 6}, {460, kBindingHeight - 10});
}

void ComfortSettingsPage::ShowSwitches() {
    ComfortSettings::Values v = ComfortSettings::Get();
    for (std::size_t i = 0; i < kSwitches; ++i) {
        // A switch that has no row in kRows has no toggle either.
        if (!toggles_[i]) continue;
        const bool on = Field(v, static_cast<Switch>(i));
        // A notifying call would run the toggle's listener, which plays the click sound and calls
        // SetSwitch, and that leads back here.
        toggles_[i]->SetIsOnWithoutNotify(on);
        toggleImages_[i]->SetSprite(engine::LoadSheetSprite(kSettingsSheet, on ? kSwitchOn : kSwitchOff));
    }
}

void ComfortSettingsPage::ShowControls() {
    const ComfortSettings::Values& v = ComfortSettings::Get();
    for (std::size_t a = 0; a < kActions; ++a) {
        if (!keyTexts_[a]) continue;
        const ComfortSettings::Binding& b = v.bindings[a];
        // At most one button on the page can be waiting, as there is a single waiting action and
        // one flag for key or pad.
        const bool keyWait = waiting_ && !waitingPad_ && waitingAction_ == a;
        const bool padWait = waiting_ && waitingPad_ && waitingAction_ == a;
        const std::string keys = keyWait ? "PRESS A KEY" : Joined(b.keys, [](Key k) { return Upper(engine::KeyName(k)); });
        const std::string pads = padWait ? "PRESS" : Joined(b.buttons, [](GamepadButton g) { return std::string(PadName(g)); });
        keyTexts_[a]->SetText(keys);
        keyShadows_[a]->SetText(keys);
        padTexts_[a]->SetText(pads);
        padShadows_[a]->SetText(pads);
        // The button being waited on turns green, as the go-ahead buttons are.
        keyButtons_[a]->object().GetComponent<engine::Image>()->SetSprite(
            engine::LoadSheetSprite(kCommonSheet, keyWait ? "ButtonGreen" : "ButtonBlue"));
        padButtons_[a]->object().GetComponent<engine::Image>()->SetSprite(
            engine::LoadSheetSprite(kCommonSheet, padWait ? "ButtonGreen" : "ButtonBlue"));
    }
}

// The captions exist only once Build has run, so these two must not be called before OnCreate.
const std::string& ComfortSettingsPage::keyCaption(Action a) const { return keyTexts_[static_cast<std::size_t>(a)]->text(); }
const std::string& ComfortSettingsPage::padCaption(Action a) const { return padTexts_[static_cast<std::size_t>(a)]->text(); }

// Also works for callers other than the toggle itself: the redraw at the end brings the toggle and
// its picture into line with the stored value.
void ComfortSettingsPage::SetSwitch(Switch s, bool on) {
    ComfortSettings::Values v = ComfortSettings::Get();
    Field(v, s) = on;
    ComfortSettings::Set(v);
    ShowSwitches();
}

// This is called from a click routine, so the page may have closed in the meantime. OnUpdate
// ignores a closed page, and a wait begun then would hang on until the next opening.
void ComfortSettingsPage::Wait(std::size_t action, bool pad) {
    if (!isOpen()) return;
    waiting_ = true;
    waitingPad_ = pad;
    waitingAction_ = action;
    // Unscaled time keeps the limit running even when game time is stopped.
    waitedSince_ = static_cast<float>(engine::Time::unscaledTime());
    ShowControls();
}

// Leaves the bindings alone and redraws, so the button goes from its prompt back to the keys it
// had.
void ComfortSettingsPage::StopWaiting() {
    if (!waiting_) return;
    waiting_ = false;
    ShowControls();
}

// The canvas's enabled flag is the only record of the page being open; there is no second flag to
// keep in step.
bool ComfortSettingsPage::isOpen() const { return canvas_ && canvas_->enabled(); }

// Contents and layout are brought up to date before the canvas is enabled, so the page never
// appears with old values or in the wrong shape.
void ComfortSettingsPage::Open() {
    if (!canvas_ || isOpen()) return;
    ShowSwitches();
    ShowControls();
    Layout();
    canvas_->SetEnabled(true);
}

void ComfortSettingsPage::Close() {
    if (!canvas_ || !isOpen()) return;
    // Has to come before the canvas goes off, for the same reason that Wait refuses a closed page.
    StopWaiting();
    canvas_->SetEnabled(false);
    // Back on the settings screen, a key or the pad picks up where the player left it.
    if (openButton_ && engine::EventSystem::current()) engine::EventSystem::current()->SetFocus(openButton_);
}

// True tells the caller that the press was used up here. During a wait it therefore takes two
// presses to leave: the first ends the wait, the second closes the page.
bool ComfortSettingsPage::Back() {
    if (!isOpen()) return false;
    // Escape or the pad's east button while waiting: the wait ends and the old key stays.
    if (waiting_) {
        StopWaiting();
        return true;
    }
    Close();
    return true;
}

// The layout is checked even when nothing is being waited for, so turning the screen takes effect
// at once.
void ComfortSettingsPage::OnUpdate() {
    Layout();
    if (!waiting_) return;
    const engine::InputState* in = object().world().context().input;
    if (!in || !isOpen()) return;
    // A tap anywhere, or a long wait, leaves the key as it was.
    if (in->pointerDown || engine::Time::unscaledTime() - waitedSince_ > kLongestWait) {
        StopWaiting();
        return;
    }
    const Action action = static_cast<Action>(waitingAction_);
    ComfortSettings::Values v = ComfortSettings::Get();
    bool chosen = false;
    if (!waitingPad_) {
        // The loop stops at the first hit, so of two keys pressed in the same frame the one with
        // the lower number is taken.
        for (std::size_t k = 1; k < engine::InputState::kKeys && !chosen; ++k) {
            const Key key = static_cast<Key>(k);
            // Escape stays the back key.
            if (key == Key::Escape || !in->keyPressed[k]) continue;
            Bind(v, action, key);
            chosen = true;
        }
    } else {
        for (std::size_t b = 1; b < engine::InputState::kButtons && !chosen; ++b) {
            const GamepadButton button = static_cast<GamepadButton>(b);
            // The east button stays the back key.
            if (button == GamepadButton::East || !in->buttonPressed[b]) continue;
            Bind(v, action, button);
            chosen = true;
        }
    }
    // Nothing usable was pressed in this frame, so the wait carries on into the next.
    if (!chosen) return;
    ComfortSettings::Set(v);
    menu_button::PlayClickSound();
    // Cleared before the redraw, or the button would still show its prompt. The waiting action and
    // device keep their values, which are needed below to find the button.
    waiting_ = false;
    ShowControls();
    // The key may also have walked the focus away (an arrow): it stays on the button just set.
    engine::Button* from = waitingPad_ ? padButtons_[waitingAction_] : keyButtons_[waitingAction_];
    if (engine::EventSystem* events = engine::EventSystem::current()) events->SetFocus(from);
}

engine::Routine ComfortSettingsPage::OpenRoutine() { return menu_button::Click(nullptr, [this] { Open(); }); }

// A repeated press does no harm, as Close returns early once the page is shut.
engine::Routine ComfortSettingsPage::CloseRoutine() { return menu_button::Click(nullptr, [this] { Close(); }); }
