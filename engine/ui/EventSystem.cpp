/*
 * Turns each frame's input into presses, clicks, drags and focus moves, and builds the interface's
 * draw list. OnInput fits the canvases to the view, feeds pointer changes to Press, Move and
 * Release, then runs Navigate and the scroll views. Hit tests and drawing share
 * SortedShownCanvases and Walk, so what is drawn last is hit first. canvases_ and hits_ are
 * scratch lists: casting a ray rebuilds both, so a loop over either must not cast one.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/base/Context.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/FrontEnd.h"
#include "engine/input/Input.h"
#include "engine/render/RenderSystem.h"
#include "engine/routine/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/FocusRingStyle.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Selectable.h"

namespace engine {
namespace {

// Climbs from `start` to the first object with an active component of type Handler; on one object
// the earlier component wins. The result is a Component, so targets found through different
// handler interfaces can be compared by pointer. A null start gives null.
template <class Handler>
Component* FindHandler(SceneObject* start) {
    for (Transform* t = start ? &start->transform() : nullptr; t; t = t->parent()) {
        for (const auto& c : t->object().components()) {
            if (c->isActiveAndEnabled() && dynamic_cast<Handler*>(c.get())) return c.get();
        }
    }
    return nullptr;
}

bool IsSelfOrBelow(const SceneObject* o, const SceneObject& top) {
    for (const Transform* t = o ? &o->transform() : nullptr; t; t = t->parent()) {
        if (&t->object() == &top) return true;
    }
    return false;
}

// The axis-aligned box around a rectangle of `of`, in the space of `into`.
Rect BoundsIn(const RectTransform& of, const Transform& into) {
    Vec3 corners[4];
    of.GetWorldCorners(corners);
    // Starts inside out, so the first corner sets both min and max.
    Rect b{{1e30f, 1e30f}, {-1e30f, -1e30f}};
    for (const Vec3& w : corners) {
        const Vec3 l = into.InverseTransformPoint(w);
        b.min = glm::min(b.min, Vec2(l.x, l.y));
        b.max = glm::max(b.max, Vec2(l.x, l.y));
    }
    return b;
}

// Visits the graphics of a canvas tree in draw order (parents before children, children in order)
// with the clip rectangle in force, in the root canvas's space. Inactive objects and disabled
// nested canvases hide everything below them.
template <class F>
void Walk(const Transform& t, const Transform& root, bool clipped, Rect clip, F& visit) {
    const SceneObject& o = t.object();
    if (!o.activeInHierarchy()) return;
    const ScrollView* scroll = nullptr;
    // Settled before any graphic is visited: a disabled nested canvas hides the graphics on its
    // own object too, wherever it stands among the components. The root is exempt because its
    // callers have already dropped hidden roots.
    for (const auto& c : o.components()) {
        Component* comp = c.get();
        if (comp->isDestroyRequested()) continue;
        if (auto* canvas = dynamic_cast<Canvas*>(comp); canvas && &t != &root && !canvas->enabled()) return;
        if (auto* sv = dynamic_cast<ScrollView*>(comp)) scroll = sv;
    }
    // The object's own graphics come before the clip is narrowed, so a scroll view's background is
    // held only by the clips above it.
    for (const auto& c : o.components()) {
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->isActiveAndEnabled()) visit(*g, clipped, clip);
    }
    if (scroll && scroll->isActiveAndEnabled() && scroll->clips()) {
        if (const RectTransform* r = RectTransform::Of(o)) {
            const Rect b = BoundsIn(*r, root);
            // Nested scroll views can only shrink the clip. `clip` and `clipped` are copies, so
            // siblings of this object are unaffected.
            clip = clipped ? clip.Intersect(b) : b;
            clipped = true;
        }
    }
    for (const Transform* child : t.children()) Walk(*child, root, clipped, clip, visit);
}

Canvas* RootCanvasOf(const SceneObject& o) {
    Canvas* root = nullptr;
    for (const Transform* t = &o.transform(); t; t = t->parent()) {
        if (auto* c = t->object().GetComponent<Canvas>(); c && c->isRootCanvas()) root = c;
    }
    return root;
}

// Disabled selectables are visited as well; only inactive objects and components being destroyed
// are left out. FocusCandidates filters the rest through Reachable.
template <class F>
void VisitSelectables(const Transform& t, F& visit) {
    const SceneObject& o = t.object();
    if (!o.activeInHierarchy()) return;
    for (const auto& c : o.components()) {
        if (auto* s = dynamic_cast<Selectable*>(c.get()); s && !s->isDestroyRequested()) visit(*s);
    }
    for (const Transform* child : t.children()) VisitSelectables(*child, visit);
}

bool NavigateKey(const InputState& in, Key key, GamepadButton pad, GamepadButton stick) {
    return in.keyPressed[static_cast<std::size_t>(key)] || in.buttonPressed[static_cast<std::size_t>(pad)] ||
           in.buttonPressed[static_cast<std::size_t>(stick)];
}

}  // namespace

EventSystem::EventSystem() {
    hits_.reserve(32);
    canvases_.reserve(16);
    candidates_.reserve(32);
}

EventSystem::~EventSystem() = default;

EventSystem* EventSystem::current() {
    const Context* c = Context::Current();
    return c ? c->events : nullptr;
}

EventSystem* EventSystem::Of(const Component& c) { return c.object().world().context().events; }

void EventSystem::OnInstalled(Runtime& app) {
    world_ = &app.world();
    app.context().events = this;
}

void EventSystem::OnRemoved(Runtime& app) {
    // Another event system may have taken the slot since; only its current holder clears it.
    if (app.context().events == this) app.context().events = nullptr;
}

void EventSystem::AddScrollView(ScrollView* view) { view->object().world().context().scrollViews.push_back(view); }

void EventSystem::RemoveScrollView(ScrollView* view) { std::erase(view->object().world().context().scrollViews, view); }

// Drops the handler without calling it, so it hears no OnPointerUp or OnEndDrag. The pointer stays
// active, and later moves and the release simply find no target.
void EventSystem::Forget(Component* handler) {
    if (press_ == handler) {
        press_ = nullptr;
        eligibleForClick_ = false;
    }
    if (drag_ == handler) drag_ = nullptr;
    if (dragCandidate_ == handler) dragCandidate_ = nullptr;
}

// Checks the focus again on every call, so one that was covered, hidden or disabled is dropped
// here. The check casts a ray and so overwrites hits_ and canvases_.
Selectable* EventSystem::focused() {
    if (focused_ && !Reachable(*focused_)) focused_ = nullptr;
    return focused_;
}

void EventSystem::SetFocus(Selectable* s) { focused_ = s; }

void EventSystem::ForgetFocus(Selectable* s) {
    if (focused_ == s) focused_ = nullptr;
}

bool EventSystem::ScreenBounds(const Selectable& s, Rect& out) {
    const RectTransform* rect = RectTransform::Of(s.object());
    Canvas* canvas = RootCanvasOf(s.object());
    if (!rect || !canvas) return false;
    const Rect local = BoundsIn(*rect, canvas->transform());
    const Vec2 a = canvas->CanvasToScreen(local.min, view_);
    const Vec2 b = canvas->CanvasToScreen(local.max, view_);
    // Taken again after the conversion so that min stays below max whatever the canvas's transform
    // does to the corners.
    out = {glm::min(a, b), glm::max(a, b)};
    return out.width() > 0 && out.height() > 0;
}

// Runs the cheap tests first and casts the ray last. The result holds for view_, the view of the
// last Refresh.
bool EventSystem::Reachable(Selectable& s) {
    if (!s.IsInteractable() || s.navigation() == Selectable::Navigation::None) return false;
    Canvas* canvas = RootCanvasOf(s.object());
    if (!canvas || !canvas->isShown()) return false;
    Rect r;
    if (!ScreenBounds(s, r)) return false;
    const Vec2 c = r.center();
    if (c.x < 0 || c.y < 0 || c.x > view_.width || c.y > view_.height) return false;
    // What a tap on its middle would press: nothing on top of it, no fade over the screen.
    RaycastAll(c, hits_);
    SceneObject* top = hits_.empty() ? nullptr : hits_.front().object;
    // The topmost graphic may be a label below the selectable; climbing to the nearest press
    // handler still finds the selectable itself.
    return FindHandler<PointerDownHandler>(top) == &s;
}

void EventSystem::FocusCandidates(std::vector<Selectable*>& out) {
    out.clear();
    World* world = world_;
    if (!world) return;
    SortedShownCanvases(*world);
    // Reachable() casts rays, which rebuild the canvas list: walk a copy of the roots.
    Canvas* roots[16];
    std::size_t n = 0;
    for (Canvas* c : canvases_) {
        // Roots past the sixteenth in drawing order are not searched.
        if (n < std::size(roots)) roots[n++] = c;
    }
    auto visit = [&](Selectable& s) {
        if (Reachable(s)) out.push_back(&s);
    };
    for (std::size_t i = 0; i < n; ++i) VisitSelectables(roots[i]->transform(), visit);
}

void EventSystem::Navigate(const InputState& in) {
    const bool up = NavigateKey(in, Key::Up, GamepadButton::DpadUp, GamepadButton::StickUp);
    const bool down = NavigateKey(in, Key::Down, GamepadButton::DpadDown, GamepadButton::StickDown);
    // Read and cleared before any early return, so a claim on the side keys lasts for one call and
    // cannot swallow a later key.
    const bool sidesTaken = sideKeysTaken_;
    sideKeysTaken_ = false;
    const bool left = !sidesTaken && NavigateKey(in, Key::Left, GamepadButton::DpadLeft, GamepadButton::StickLeft);
    const bool right = !sidesTaken && NavigateKey(in, Key::Right, GamepadButton::DpadRight, GamepadButton::StickRight);
    const bool submit = in.keyPressed[static_cast<std::size_t>(Key::Return)] ||
                        in.keyPressed[static_cast<std::size_t>(Key::KeypadEnter)] ||
                        in.buttonPressed[static_cast<std::size_t>(GamepadButton::South)];
    // A pointer press hides the ring but keeps the focus, so the next key carries on from the same
    // place.
    if (in.pointerDown) focusVisible_ = false;
    if (!up && !down && !left && !right && !submit) return;

    Selectable* current = focused();
    if (!current) {
        // Nothing focused yet (or it went away): the first key only shows where the focus is.
        FocusCandidates(candidates_);
        if (candidates_.empty()) return;
        Selectable* best = nullptr;
        float bestScore = 0;
        for (Selectable* c : candidates_) {
            Rect r;
            ScreenBounds(*c, r);
            // Reading order: the top row first, then from the left.
            const float score = (view_.height - r.max.y) * 4 + r.min.x;
            if (!best || score < bestScore) {
                best = c;
                bestScore = score;
            }
        }
        focused_ = best;
        focusVisible_ = true;
        return;
    }
    focusVisible_ = true;
    // Submit wins over a direction in the same frame, and `current` is not used after it, since
    // its listeners may change what is on screen.
    if (submit) {
        current->Submit();
        return;
    }
    // One direction per frame: up, then down, left and right when several are pressed together.
    const Vec2 dir = up ? Vec2(0, 1) : down ? Vec2(0, -1) : left ? Vec2(-1, 0) : Vec2(1, 0);
    // The focused control gets the direction first; if it reports true, the focus stays where it
    // is.
    if (current->Move(dir)) return;
    Rect from;
    ScreenBounds(*current, from);
    FocusCandidates(candidates_);
    Selectable* best = nullptr;
    float bestScore = 0;
    for (Selectable* c : candidates_) {
        if (c == current) continue;
        Rect r;
        ScreenBounds(*c, r);
        const Vec2 d = r.center() - from.center();
        // Going right from (100, 100), a centre at (300, 150) is 200 along and 50 across, scoring
        // 300. One at (250, 300) is 150 along and 200 across, so unless it shares the lane it
        // scores 550 plus the 1e6 penalty.
        const float along = glm::dot(d, dir);
        const float across = std::abs(dir.x != 0 ? d.y : d.x);
        // Ahead of it, and no further to the side than ahead (within 45 degrees, a little more
        // for a neighbour in the same row or column that overlaps it).
        const bool sameLane = dir.x != 0 ? (r.min.y <= from.max.y && r.max.y >= from.min.y)
                                         : (r.min.x <= from.max.x && r.max.x >= from.min.x);
        if (along <= 0) continue;
        // Outside that cone a candidate is only taken when nothing lies inside it.
        const bool inCone = sameLane || across <= along;
        const float score = along + across * 2 + (inCone ? 0.0f : 1e6f);
        if (!best || score < bestScore) {
            best = c;
            bestScore = score;
        }
    }
    // With nothing in that direction the focus stays; it does not wrap round.
    if (best) focused_ = best;
}

// Reads focused_ directly: focused() would cast a ray and rebuild canvases_ while BuildDrawList is
// looping over it. Called after the canvas's own graphics, so the ring is added behind them in the
// list and belongs to the same layer and order.
void EventSystem::AppendFocusRing(const Canvas& canvas, const UiDrawContext& ctx) {
    if (!focusVisible_ || !focused_ || RootCanvasOf(focused_->object()) != &canvas) return;
    const RectTransform* rect = RectTransform::Of(focused_->object());
    if (!rect) return;
    if (ringStyle_ && ringStyle_->sprite()) {
        // Drawn in the selectable's own space, so the ring turns and scales with it.
        const Rect r = rect->rect();
        const Vec2 grow(ringStyle_->gap() + ringStyle_->inset());
        AppendSlicedSprite(ctx, focused_->transform(), {r.min - grow, r.max + grow}, *ringStyle_->sprite(), {1, 1, 1, 1});
        return;
    }
    UiDrawList& list = *ctx.list;
    const ScreenView& view = *ctx.view;
    const int sortingLayer = ctx.sortingLayer;
    const int sortingOrder = ctx.sortingOrder;
    const float depth = ctx.depth;
    const Rect local = BoundsIn(*rect, canvas.transform());
    const Vec2 a = canvas.CanvasToScreen(local.min, view);
    const Vec2 b = canvas.CanvasToScreen(local.max, view);
    // Scaled with the interface, so it reads the same on every screen.
    const float k = std::max(0.5f, view.height / Canvas::kReferenceHeight);
    const float gap = kFocusRingGap * k;
    const float width = kFocusRingWidth * k;
    const Rect inner{glm::min(a, b) - Vec2(gap, gap), glm::max(a, b) + Vec2(gap, gap)};
    // The game's outline plum around a band of its gold, as its buttons are outlined.
    auto frame = [&](const Rect& r, float w, const Vec4& color) {
        // The top and bottom bars include the corners and the side bars fill only the height
        // between, so no two overlap. For a box from 0 to 10 and w = 2, the top bar spans -2 to 12
        // and the left bar 0 to 10 in height.
        const Rect bars[4] = {{{r.min.x - w, r.max.y}, {r.max.x + w, r.max.y + w}},
                              {{r.min.x - w, r.min.y - w}, {r.max.x + w, r.min.y}},
                              {{r.min.x - w, r.min.y}, {r.min.x, r.max.y}},
                              {{r.max.x, r.min.y}, {r.max.x + w, r.max.y}}};
        for (const Rect& bar : bars) {
            UiDrawItem& item = list.Add();
            // Corners run bottom left, top left, top right, bottom right.
            item.corners[0] = bar.min;
            item.corners[1] = {bar.min.x, bar.max.y};
            item.corners[2] = bar.max;
            item.corners[3] = {bar.max.x, bar.min.y};
            item.color = color;
            item.sortingLayer = sortingLayer;
            item.sortingOrder = sortingOrder;
            item.depth = depth;
        }
    };
    // frame() draws outward from its box. The first call starts at the band's outer edge; the last
    // starts `rim` inside `inner` and so ends exactly on the band's inner edge. A width of 4 gives
    // max(2, 1.8) = 2.
    const float rim = std::max(2.0f, width * 0.45f);
    frame({inner.min - Vec2(width, width), inner.max + Vec2(width, width)}, rim, {0.165f, 0.129f, 0.224f, 1});
    frame(inner, width, {1, 0.824f, 0.247f, 1});
    frame({inner.min + Vec2(rim, rim), inner.max - Vec2(rim, rim)}, rim, {0.165f, 0.129f, 0.224f, 1});
}

void EventSystem::UpdateView(Runtime& app, ScreenView& view) const {
    view.width = static_cast<float>(app.frontEnd().width());
    view.height = static_cast<float>(app.frontEnd().height());
    // Runs last, so the source sees the new screen size and may change any field. Without a
    // source, the rest of `view` keeps what it held.
    if (viewSource_) viewSource_(view);
}

// Must come before the frame's hit tests, so that they meet canvases already placed and sized for
// this view.
void EventSystem::Refresh(Runtime& app) {
    world_ = &app.world();
    UpdateView(app, view_);
    Canvas::CollectCanvases(*world_, canvases_);
    for (Canvas* c : canvases_) c->SyncToView(view_);
}

// Leaves the result in canvases_, lowest first: shown roots only, since nested canvases are
// reached by walking their root.
void EventSystem::SortedShownCanvases(const World& world) {
    Canvas::CollectCanvases(world, canvases_);
    std::erase_if(canvases_, [](Canvas* c) { return !c->isRootCanvas() || !c->isShown(); });
    // Stable, by layer then order; an insertion sort, since a library stable sort takes a buffer
    // from the heap every time and there are only a handful of canvases.
    auto before = [](const Canvas* a, const Canvas* b) {
        return a->sortingLayerValue() != b->sortingLayerValue() ? a->sortingLayerValue() < b->sortingLayerValue()
                                                                 : a->sortingOrder() < b->sortingOrder();
    };
    for (std::size_t i = 1; i < canvases_.size(); ++i) {
        Canvas* c = canvases_[i];
        std::size_t j = i;
        // Moves only past canvases that sort strictly later, so equal ones keep their creation
        // order.
        for (; j > 0 && before(c, canvases_[j - 1]); --j) canvases_[j] = canvases_[j - 1];
        canvases_[j] = c;
    }
}

void EventSystem::RaycastAll(const PointerEventData& data, std::vector<RaycastResult>& out) { RaycastAll(data.position, out); }

// Collects hits in drawing order and reverses them at the end, so the front of `out` is the
// topmost graphic.
void EventSystem::RaycastAll(Vec2 screen, std::vector<RaycastResult>& out) {
    out.clear();
    World* world = world_;
    if (!world) return;
    SortedShownCanvases(*world);
    int depth = 0;
    for (Canvas* canvas : canvases_) {
        const Transform& root = canvas->transform();
        const Vec2 onCanvas = canvas->ScreenToCanvas(screen, view_);
        // The point goes through world space so that each graphic is tested in its own space,
        // whatever its rotation or scale.
        const Vec3 world3 = root.TransformPoint({onCanvas.x, onCanvas.y, 0});
        auto visit = [&](Graphic& g, bool clipped, const Rect& clip) {
            // Counted before the tests, so the number is the graphic's place in the drawing order
            // across all canvases, not its place among the hits.
            const int d = depth++;
            if (!g.raycastTarget()) return;
            // Both are in the root canvas's space, so a part scrolled out of its view cannot be
            // hit.
            if (clipped && !clip.Contains(onCanvas)) return;
            const Vec3 local = g.transform().InverseTransformPoint(world3);
            if (!g.HitsLocalPoint({local.x, local.y})) return;
            out.push_back({&g, &g.object(), canvas, canvas->sortingOrder(), d});
        };
        Walk(root, root, false, Rect{}, visit);
    }
    std::reverse(out.begin(), out.end());
}

bool EventSystem::IsPointerOverElement() { return IsPointerOverElement(Input::pointerPosition()); }

bool EventSystem::IsPointerOverElement(Vec2 screen) {
    RaycastAll(screen, hits_);
    return !hits_.empty();
}

// Works from the view passed in rather than view_, because OnRender gives it a newer camera than
// the hit tests used.
void EventSystem::BuildDrawList(UiDrawList& list, const ScreenView& view) {
    list.Clear();
    World* world = world_;
    if (!world) return;
    SortedShownCanvases(*world);
    for (Canvas* canvas : canvases_) {
        const Transform& root = canvas->transform();
        UiDrawContext ctx;
        ctx.list = &list;
        ctx.view = &view;
        ctx.sortingLayer = canvas->sortingLayerValue();
        ctx.sortingOrder = canvas->sortingOrder();
        ctx.depth = root.position().z;
        ctx.pixelsPerUnit = canvas->scaleFactor();
        if (canvas->mode() == Canvas::Mode::Camera) {
            // Drawn where the camera is now, which may have moved since the frame began.
            const Vec3 place{view.cameraPosition.x, view.cameraPosition.y, view.cameraPosition.z + canvas->planeDistance()};
            // Shifts only what is drawn; the canvas's transform stays where the last sync put it.
            ctx.worldOffset = place - root.position();
        }
        auto visit = [&](Graphic& g, bool clipped, const Rect& clip) {
            UiDrawContext c = ctx;
            if (clipped) {
                const Vec2 a = canvas->CanvasToScreen(clip.min, view);
                const Vec2 b = canvas->CanvasToScreen(clip.max, view);
                c.clipped = true;
                c.clip = {glm::min(a, b), glm::max(a, b)};
                // Clipped away entirely, so the graphic adds no items.
                if (c.clip.width() <= 0 || c.clip.height() <= 0) return;
            }
            g.AppendDrawItems(c);
        };
        Walk(root, root, false, Rect{}, visit);
        AppendFocusRing(*canvas, ctx);
    }
}

// Picks the targets for the whole gesture: later moves and the release go to these, not to
// whatever lies under the pointer by then. The press and the drag are looked up separately, so a
// button inside a scroll view can be pressed while the scroll view waits to be dragged.
void EventSystem::Press(const PointerEventData& data) {
    pointerActive_ = true;
    pointer_.position = data.position;
    pointer_.pressPosition = data.position;
    pointer_.delta = {0, 0};
    pointer_.dragging = false;
    RaycastAll(data.position, hits_);
    SceneObject* top = hits_.empty() ? nullptr : hits_.front().object;
    press_ = FindHandler<PointerDownHandler>(top);
    // A component that handles only clicks still becomes the press target, but gets no
    // OnPointerDown, since the cast below yields null for it.
    if (!press_) press_ = FindHandler<PointerClickHandler>(top);
    eligibleForClick_ = press_ != nullptr;
    drag_ = nullptr;
    dragCandidate_ = FindHandler<DragHandler>(top);
    if (auto* h = dynamic_cast<PointerDownHandler*>(press_)) h->OnPointerDown(pointer_);
    // dragCandidate_ is read after OnPointerDown, so a Forget made by that handler is respected.
    if (auto* d = dynamic_cast<DragHandler*>(dragCandidate_)) d->OnInitializePotentialDrag(pointer_);
}

void EventSystem::Move(const PointerEventData& data) {
    pointer_.delta = data.position - pointer_.position;
    pointer_.position = data.position;
    if (dragCandidate_ && !drag_) {
        const Vec2 moved = pointer_.position - pointer_.pressPosition;
        // Squares are compared to avoid a root. The distance runs from the press point, so small
        // slow moves add up until they reach the threshold.
        if (glm::dot(moved, moved) >= kDragThreshold * kDragThreshold) {
            drag_ = dragCandidate_;
            pointer_.dragging = true;
            if (auto* d = dynamic_cast<DragHandler*>(drag_)) d->OnBeginDrag(pointer_);
            // When one component is both pressed and dragged it keeps its press, and can still be
            // clicked on release.
            if (press_ && press_ != drag_) {
                // The drag takes the pointer: what was pressed lets go and gets no click.
                Component* released = press_;
                press_ = nullptr;
                eligibleForClick_ = false;
                if (auto* h = dynamic_cast<PointerDownHandler*>(released)) h->OnPointerUp(pointer_);
            }
        }
    }
    // Checked afresh, because OnBeginDrag may have led to a Forget. The move that starts a drag
    // also delivers its first OnDrag.
    if (drag_ && pointer_.delta != Vec2(0, 0)) {
        if (auto* d = dynamic_cast<DragHandler*>(drag_)) d->OnDrag(pointer_);
    }
}

void EventSystem::Release(const PointerEventData& data) {
    pointer_.delta = data.position - pointer_.position;
    pointer_.position = data.position;
    RaycastAll(data.position, hits_);
    SceneObject* top = hits_.empty() ? nullptr : hits_.front().object;
    Component* clickHandler = FindHandler<PointerClickHandler>(top);
    Component* pressed = press_;
    Component* dragged = drag_;
    // A click needs the release to resolve to the very component that was pressed; sliding off, or
    // something now covering it, gives none.
    const bool click = pressed && eligibleForClick_ && pressed == clickHandler;
    // The gesture is closed before any handler runs, so one that calls back into the event system
    // finds no press in progress. The calls below use the local copies.
    press_ = nullptr;
    drag_ = nullptr;
    dragCandidate_ = nullptr;
    eligibleForClick_ = false;
    pointerActive_ = false;
    // Handlers may deactivate or destroy things; each call is checked against what is left.
    if (auto* h = dynamic_cast<PointerDownHandler*>(pressed)) h->OnPointerUp(pointer_);
    if (click && pressed->isActiveAndEnabled()) {
        if (auto* c = dynamic_cast<PointerClickHandler*>(pressed)) c->OnPointerClick(pointer_);
    }
    if (dragged && dragged->isActiveAndEnabled()) {
        if (auto* d = dynamic_cast<DragHandler*>(dragged)) d->OnEndDrag(pointer_);
    }
    pointer_.dragging = false;
}

// Ends the gesture without a click. The handlers still get their OnPointerUp and OnEndDrag, so
// nothing is left looking pressed or dragged.
void EventSystem::CancelPress() {
    Component* pressed = press_;
    Component* dragged = drag_;
    press_ = nullptr;
    drag_ = nullptr;
    dragCandidate_ = nullptr;
    eligibleForClick_ = false;
    pointerActive_ = false;
    if (auto* h = dynamic_cast<PointerDownHandler*>(pressed)) h->OnPointerUp(pointer_);
    if (auto* d = dynamic_cast<DragHandler*>(dragged)) d->OnEndDrag(pointer_);
}

void EventSystem::UpdatePressedLook(const PointerEventData& data) {
    auto* s = dynamic_cast<Selectable*>(press_);
    if (!s) return;
    RaycastAll(data.position, hits_);
    // Only the look follows the pointer: the press survives leaving the control, and coming back
    // shows it pressed again. A graphic from elsewhere lying on top counts as outside.
    s->SetPointerInside(!hits_.empty() && IsSelfOrBelow(hits_.front().object, s->object()));
}

// The order matters: the layout is refreshed before any hit test, an old press is closed before a
// new one opens, and a move is handled before the release so that a drag crossing the threshold in
// its last frame is still noticed.
void EventSystem::OnInput(Runtime& app) {
    Refresh(app);
    const InputState& in = app.input();
    PointerEventData now = pointer_;
    now.position = in.pointerPosition;
    // Both edges in one frame: the final held state says which came first.
    const bool upThenDown = in.pointerDown && in.pointerUp && in.pointerHeld;
    if (upThenDown && pointerActive_) Release(now);
    if (in.pointerDown) {
        // A new press while one is still open means its release was never seen, so the old one
        // ends without a click.
        if (pointerActive_) CancelPress();
        Press(now);
    }
    if (pointerActive_ && now.position != pointer_.position) Move(now);
    if (in.pointerUp && !upThenDown && pointerActive_) Release(now);
    if (pointerActive_ && !in.pointerHeld && !in.pointerUp) CancelPress();  // the release was lost
    if (pointerActive_) UpdatePressedLook(now);
    // Keeps the position current while nothing is pressed.
    pointer_.position = now.position;
    Navigate(in);

    // Unscaled time keeps scroll views moving when the time scale is 0.
    const float dt = Time::unscaledDeltaTime();
    for (ScrollView* sv : app.context().scrollViews) sv->Tick(dt);
}

void EventSystem::OnRender(Runtime& app) {
    world_ = &app.world();
    // The camera as it is now (it may have moved after the frame's start); the view the frame's
    // input and hit tests used stays as it was.
    ScreenView now = view_;
    UpdateView(app, now);
    BuildDrawList(drawList_, now);
    // Without a render system the list is built but goes nowhere.
    if (RenderSystem* render = app.GetSystem<RenderSystem>()) SubmitUiDrawList(drawList_, render->queue());
}

// Forgets the targets without calling them, as their objects are going with the scene. A pointer
// still held does nothing until it is pressed again.
void EventSystem::OnSceneUnloading(Runtime&) {
    focused_ = nullptr;
    press_ = nullptr;
    drag_ = nullptr;
    dragCandidate_ = nullptr;
    eligibleForClick_ = false;
    pointerActive_ = false;
}

}  // namespace engine
