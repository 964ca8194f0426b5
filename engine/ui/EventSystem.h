#pragma once
// The interface's engine system. At the start of every frame, right after the frame's input is
// known, it keeps camera canvases in front of the camera and sized to the screen, delivers the
// pointer to interface elements (press, drag, click on release) and moves scroll views. It answers
// which elements lie under a screen point, and at render time it hands what the canvases draw to
// the render system, in camera space over the world.
//
// Clicks: the pointer going down presses the first press handler (a button, a toggle, a slider)
// found from the topmost element under it up through its parents; releasing it clicks that handler
// when the topmost element under the release point leads to the same one and no drag took over.
// A button that is not interactable still takes the press, so it shields what lies below it.
//
// Focus: the arrow keys, the d-pad and the left stick walk a focus among the selectables a tap
// could reach now (interactable, on screen, not covered, navigation not "none"), toward the
// nearest one in that direction; Enter, keypad Enter or the pad's south button submit the focused
// one (a button clicks). The first such key focuses the selectable nearest the top-left. The
// focus ring is drawn around it while keys are in use and hidden once the pointer goes down.
#include <functional>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/ScreenView.h"
#include "engine/ui/UiDraw.h"

namespace engine {

class Canvas;
class Component;
class FocusRingStyle;
class InputState;
class Selectable;
class ScrollView;
class World;

class EventSystem : public System {
public:
    // Movement in screen pixels after which a press becomes a drag.
    static constexpr float kDragThreshold = 10;

    EventSystem();
    ~EventSystem() override;
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;

    // The event system of the application in use (engine/base/Context.h): the game's scripts'
    // way in.
    static EventSystem* current();
    // A component's, through its object's world; nullptr when that application has none.
    static EventSystem* Of(const Component& c);

    // Where the camera is. Without a source the camera sits at (0, 0, -10) with half-height 5.4.
    using ViewSource = std::function<void(ScreenView& view)>;
    void SetViewSource(ViewSource source) { viewSource_ = std::move(source); }
    const ScreenView& view() const { return view_; }

    // Every element under the pointer position of `data`, topmost first. `out` is cleared first.
    void RaycastAll(const PointerEventData& data, std::vector<RaycastResult>& out);
    void RaycastAll(Vec2 screen, std::vector<RaycastResult>& out);
    // Whether any interface element lies under the point (the current pointer when omitted).
    bool IsPointerOverElement();
    bool IsPointerOverElement(Vec2 screen);

    // What is being pressed and dragged right now (nullptr when nothing).
    Component* pressed() const { return press_; }
    Component* dragged() const { return drag_; }

    // Fills `list` with what every shown canvas draws for `view`, bottom first.
    void BuildDrawList(UiDrawList& list, const ScreenView& view);
    // What the last drawn frame showed.
    const UiDrawList& drawList() const { return drawList_; }

    // Lays out and places every canvas for the current view (done at the start of every frame).
    void Refresh(Runtime& app);

    void OnInput(Runtime& app) override;
    void OnRender(Runtime& app) override;
    void OnInstalled(Runtime& app) override;
    void OnRemoved(Runtime& app) override;
    void OnSceneUnloading(Runtime& app) override;

    // A handler that goes away (disabled, deactivated, destroyed) stops being pressed or dragged.
    void Forget(Component* handler);

    // The focused selectable while it can still be reached, else nullptr.
    Selectable* focused();
    void SetFocus(Selectable* s);
    void ForgetFocus(Selectable* s);
    // Whether the focus ring is being drawn (keys in use).
    bool focusVisible() const { return focusVisible_; }
    // Left and right (keys, d-pad, stick) do not move the focus in the next frame: something in
    // front, such as a row of pages, turns on them. Asked for again every frame it holds.
    void TakeSideKeys() { sideKeysTaken_ = true; }
    // Every selectable that can take the focus now, in draw order. `out` is cleared first.
    void FocusCandidates(std::vector<Selectable*>& out);
    // The look of the ring (the last style enabled); without one a plain frame is drawn.
    void SetFocusRingStyle(const FocusRingStyle* style) { ringStyle_ = style; }
    void ForgetFocusRingStyle(const FocusRingStyle* style) {
        if (ringStyle_ == style) ringStyle_ = nullptr;
    }
    // Screen pixels around the focused selectable that the plain ring keeps clear.
    static constexpr float kFocusRingGap = 8;
    static constexpr float kFocusRingWidth = 7;

    // Scroll views register themselves in their application's context while enabled.
    static void AddScrollView(ScrollView* view);
    static void RemoveScrollView(ScrollView* view);

private:
    void UpdateView(Runtime& app, ScreenView& view) const;
    void SortedShownCanvases(const World& world);
    void Press(const PointerEventData& data);
    void Move(const PointerEventData& data);
    void Release(const PointerEventData& data);
    void CancelPress();
    void UpdatePressedLook(const PointerEventData& data);
    void Navigate(const InputState& in);
    bool ScreenBounds(const Selectable& s, Rect& out);
    bool Reachable(Selectable& s);
    void AppendFocusRing(const Canvas& canvas, const UiDrawContext& ctx);

    ScreenView view_;
    ViewSource viewSource_;
    World* world_ = nullptr;
    std::vector<Canvas*> canvases_;
    std::vector<RaycastResult> hits_;
    UiDrawList drawList_;
    PointerEventData pointer_;
    bool pointerActive_ = false;
    bool eligibleForClick_ = false;
    Component* press_ = nullptr;
    Component* drag_ = nullptr;       // the drag handler that took over
    Component* dragCandidate_ = nullptr;
    Selectable* focused_ = nullptr;
    bool focusVisible_ = false;
    bool sideKeysTaken_ = false;
    const FocusRingStyle* ringStyle_ = nullptr;
    std::vector<Selectable*> candidates_;
};

}  // namespace engine
