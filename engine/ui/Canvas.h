#pragma once
// Canvases: the roots of interface trees. A camera canvas is laid out against the 1920 x 1080
// reference scaled to match the screen's height; on a landscape screen narrower than about 16:10 it
// matches the width instead, so that the reference's 1700 middle units always fit; a portrait screen
// is laid out 1080 units across (the reference's shorter side on the screen's shorter side) and its
// rectangles take their portrait shapes. It is kept in front of the camera, one canvas unit being
// 0.01 world units with the default camera at 16:9 and wider, so interface elements have meaningful
// world positions. A world canvas stays where its transform puts it. Disabling the component hides the
// whole tree from drawing and hit tests while its objects stay active. Canvases draw over the
// world, in sorting order (higher on top), unless one names a sorting layer of the world.
//
// Scene-file properties: "mode" ("camera" or "world"), "sortingOrder", "sortingLayer",
// "planeDistance", "size" (a world canvas without a rectangle).
#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScreenView.h"

namespace engine {

class Context;
class World;

class Canvas : public Component {
    ENGINE_COMPONENT(Canvas)
public:
    enum class Mode { Camera, World };
    static constexpr float kReferenceWidth = 1920;
    static constexpr float kReferenceHeight = 1080;
    // The width a landscape layout needs: the reference without its outer margins.
    static constexpr float kLandscapeWidth = 1700;
    // Depth of a camera canvas in front of the camera (a camera at z = -10 puts it at z = 0).
    static constexpr float kDefaultPlaneDistance = 10;

    Canvas();
    ~Canvas() override;

    // The canvas on the object or the nearest one above it, enabled or not; nullptr when none.
    static Canvas* FindNearest(const SceneObject& object);

    Mode mode() const { return mode_; }
    void SetMode(Mode mode);
    int sortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order) { sortingOrder_ = order; }
    // A canvas is drawn over every sorting layer of the world unless it names one to sit in.
    static constexpr int kOverTheWorld = 1 << 20;
    const std::string& sortingLayerName() const { return sortingLayer_; }
    void SetSortingLayer(const std::string& name);
    int sortingLayerValue() const { return sortingLayerValue_; }
    float planeDistance() const { return planeDistance_; }
    void SetPlaneDistance(float d) { planeDistance_ = d; }

    // No canvas above this one.
    bool isRootCanvas() const;
    // Laid out for a screen taller than wide (its rectangles in their portrait shapes).
    bool isPortrait() const { return portrait_; }
    Canvas* rootCanvas();
    // Drawn and hit-tested: enabled, active, and every canvas above it enabled too.
    bool isShown() const;

    // Canvas units from the bottom to the top of the screen for a camera canvas: the reference
    // height, or more on a screen narrower than the reference so that its full width fits; on a
    // portrait screen, as many as keep 1080 units across.
    static float LayoutHeight(const ScreenView& view);
    // Size in canvas units and the canvas rectangle, centred on the canvas origin.
    Vec2 size() const;
    Rect rect() const;
    // Screen pixels per canvas unit.
    float scaleFactor() const;

    // A screen point in the canvas's own space, for the given view.
    Vec2 ScreenToCanvas(Vec2 screen, const ScreenView& view) const;
    Vec2 CanvasToScreen(Vec2 local, const ScreenView& view) const;

    // A camera canvas follows the view: placement in front of the camera and, when the screen
    // changed, a new size with every child rectangle laid out again.
    void SyncToView(const ScreenView& view);

    // Every live canvas of a world in creation order (for the event system and the drawing); the
    // list is its application's.
    static void CollectCanvases(const World& world, std::vector<Canvas*>& out);

    void Load(const nlohmann::json& properties) override;
    void Dump(nlohmann::json& out) const override;
    void OnCreate() override;

private:
    void Resize(Vec2 size);
    void Register();

    Mode mode_ = Mode::Camera;
    int sortingOrder_ = 0;
    std::string sortingLayer_;
    int sortingLayerValue_ = kOverTheWorld;
    float planeDistance_ = kDefaultPlaneDistance;
    Vec2 size_{kReferenceWidth, kReferenceHeight};
    float scaleFactor_ = 1;
    bool sized_ = false;
    // The context whose list this canvas is in, from when it is made.
    Context* registeredIn_ = nullptr;
    bool portrait_ = false;
};

}  // namespace engine
