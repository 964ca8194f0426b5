/*
 * Sizes and places interface trees against the view, and converts points between screen pixels and
 * canvas units. Register puts a canvas in its context's list once, and CollectCanvases reads that
 * list back for one world. SyncToView lays out a camera canvas that has no canvas above it:
 * LayoutHeight picks the height in units, and the pixel scale, world scale and size follow from
 * it. Nested and world canvases take their scale from their transforms instead, and their
 * rectangle from a RectTransform when they have one.
 */
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/base/Context.h"
#include "engine/base/Log.h"
#include "engine/core/JsonRead.h"
#include "engine/core/SceneObject.h"
#include "engine/render/RenderQueue.h"

namespace engine {
Canvas::Canvas() = default;

// The list is the application's own (its context's): the context is kept, since the object this
// canvas is on is already being taken apart when it goes.
Canvas::~Canvas() {
    if (registeredIn_) std::erase(registeredIn_->canvases, this);
}

// Load and OnCreate both call this; the guard keeps the canvas in the list once, whichever comes
// first.
void Canvas::Register() {
    if (registeredIn_) return;
    registeredIn_ = &object().world().context();
    registeredIn_->canvases.push_back(this);
}

Canvas* Canvas::FindNearest(const SceneObject& object) {
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        if (Canvas* c = t->object().GetComponent<Canvas>()) return c;
    }
    return nullptr;
}

void Canvas::CollectCanvases(const World& world, std::vector<Canvas*>& out) {
    out.clear();
    for (Canvas* c : world.context().canvases) {
        // A destroyed canvas may outlive its object until the end of the frame's removals.
        if (!c->isDestroyRequested() && &c->object().world() == &world) out.push_back(c);
    }
}

void Canvas::SetSortingLayer(const std::string& name) {
    sortingLayer_ = name;
    sortingLayerValue_ = name.empty() ? kOverTheWorld : SortingLayers::ValueOf(name);
}

void Canvas::SetMode(Mode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    // The next Resize must reach the children even if size_ is unchanged, because rect() may have
    // been answering from the RectTransform until now.
    if (mode_ == Mode::Camera) sized_ = false;
    SyncToView(ScreenView::Of(object().world().context()));
}

bool Canvas::isRootCanvas() const {
    for (const Transform* t = transform().parent(); t; t = t->parent()) {
        if (t->object().GetComponent<Canvas>()) return false;
    }
    return true;
}

Canvas* Canvas::rootCanvas() {
    Canvas* root = this;
    for (const Transform* t = transform().parent(); t; t = t->parent()) {
        if (Canvas* c = t->object().GetComponent<Canvas>()) root = c;
    }
    return root;
}

bool Canvas::isShown() const {
    if (!enabled() || !object().activeInHierarchy() || isDestroyRequested()) return false;
    // activeInHierarchy covers the objects above but not the enabled flag of their canvases, so
    // those are checked one by one.
    for (const Transform* t = transform().parent(); t; t = t->parent()) {
        if (const Canvas* c = t->object().GetComponent<Canvas>(); c && !c->enabled()) return false;
    }
    return true;
}

Vec2 Canvas::size() const { return rect().size(); }

Rect Canvas::rect() const {
    // A camera root ignores any RectTransform on its own object: the screen decides its size.
    const bool screenSized = mode_ == Mode::Camera && isRootCanvas();
    if (!screenSized) {
        if (const RectTransform* r = RectTransform::Of(object())) return r->rect();
    }
    return {-size_ * 0.5f, size_ * 0.5f};
}

float Canvas::scaleFactor() const {
    if (mode_ == Mode::Camera && isRootCanvas()) return scaleFactor_;
    const ScreenView view = ScreenView::Of(object().world().context());
    // World units per canvas unit divided by world units per pixel leaves pixels per canvas unit.
    const float k = view.worldPerPixel();
    return k > 0 ? transform().lossyScale().x / k : 0.0f;
}

Vec2 Canvas::ScreenToCanvas(Vec2 screen, const ScreenView& view) const {
    if (mode_ == Mode::Camera && isRootCanvas()) {
        if (view.height <= 0) return {0, 0};
        // On a 1280 x 720 screen k is 1080 / 720 = 1.5, so the corner (1280, 720) becomes (960,
        // 540) and the middle becomes (0, 0).
        const float k = LayoutHeight(view) / view.height;
        return {(screen.x - view.width * 0.5f) * k, (screen.y - view.height * 0.5f) * k};
    }
    const Vec3 world = view.ScreenToWorld(screen, transform().position().z);
    const Vec3 local = transform().InverseTransformPoint(world);
    return {local.x, local.y};
}

Vec2 Canvas::CanvasToScreen(Vec2 local, const ScreenView& view) const {
    if (mode_ == Mode::Camera && isRootCanvas()) {
        // LayoutHeight is never below kReferenceHeight, so this cannot divide by zero.
        const float k = view.height / LayoutHeight(view);
        return {local.x * k + view.width * 0.5f, local.y * k + view.height * 0.5f};
    }
    return view.WorldToScreen(transform().TransformPoint({local.x, local.y, 0}));
}

namespace {
void SetPortraitBelow(Transform& t, bool portrait) {
    for (Transform* child : t.children()) {
        if (RectTransform* r = RectTransform::Of(child->object())) r->SetPortrait(portrait);
        SetPortraitBelow(*child, portrait);
    }
}
}  // namespace

void Canvas::Resize(Vec2 size) {
    // sized_ lets the first call through even when the size equals the 1920 x 1080 default;
    // otherwise the children would never be told.
    if (sized_ && size == size_) return;
    size_ = size;
    sized_ = true;
    RectTransform::NotifyChildren(transform());
}

void Canvas::SyncToView(const ScreenView& view) {
    if (mode_ != Mode::Camera || !isRootCanvas() || view.height <= 0) return;
    const float layoutHeight = LayoutHeight(view);
    scaleFactor_ = view.height / layoutHeight;
    // The view's full height in world units shared among the layout's units: a halfHeight of 5.4
    // gives 10.8 / 1080 = 0.01.
    const float s = 2.0f * view.halfHeight / layoutHeight;
    Transform& t = transform();
    const Vec3 place{view.cameraPosition.x, view.cameraPosition.y, view.cameraPosition.z + planeDistance_};
    if (t.position() != place) t.SetPosition(place);
    if (t.localScale() != Vec3(s, s, s)) t.SetLocalScale({s, s, s});
    if (t.rotation() != Quat(1, 0, 0, 0)) t.SetRotation(Quat(1, 0, 0, 0));
    Resize({layoutHeight * view.aspect(), layoutHeight});
    const bool portrait = view.aspect() < 1;
    // The walk over the whole tree runs only when the orientation flips.
    if (portrait != portrait_) {
        portrait_ = portrait;
        SetPortraitBelow(t, portrait);
    }
}

float Canvas::LayoutHeight(const ScreenView& view) {
    const float aspect = view.aspect();
    // A 1080 x 1920 screen has aspect 0.5625, giving 1920 units of height and 1080 across. At 4:3
    // the return below gives 1700 / 1.333 = 1275; at 16:9 the width needs only 956, so 1080
    // stands.
    if (aspect > 0 && aspect < 1) return kReferenceHeight / aspect;
    // Narrower than the reference: the landscape layout's width still fits, with room above and
    // below. That width leaves out the reference's outer margins, so a tablet's buttons stay
    // thumb-sized.
    return aspect > 0 && kLandscapeWidth / aspect > kReferenceHeight ? kLandscapeWidth / aspect : kReferenceHeight;
}

void Canvas::Load(const nlohmann::json& p) {
    Component::Load(p);
    const std::string mode = json_read::ReadString(p, "mode", "camera");
    if (mode == "world") {
        // Set directly rather than through SetMode, which would sync before the plane distance and
        // size below are read.
        mode_ = Mode::World;
    } else {
        if (mode != "camera") Log::Warning("Canvas mode \"" + mode + "\" is unknown; using camera on " + object().name());
        mode_ = Mode::Camera;
    }
    sortingOrder_ = json_read::ReadInt(p, "sortingOrder", sortingOrder_);
    if (p.contains("sortingLayer")) SetSortingLayer(json_read::ReadString(p, "sortingLayer", ""));
    planeDistance_ = json_read::ReadFloat(p, "planeDistance", planeDistance_);
    size_ = json_read::ReadVec2(p, "size", size_);
    Register();
    // Children read the canvas rectangle while they load.
    SyncToView(ScreenView::Of(object().world().context()));
}

void Canvas::OnCreate() {
    // Covers a canvas that was never loaded from a scene; after Load this adds nothing.
    Register();
    SyncToView(ScreenView::Of(object().world().context()));
}

void Canvas::Dump(nlohmann::json& out) const {
    out["sortingOrder"] = sortingOrder_;
    out["shown"] = isShown();
}

}  // namespace engine
