#pragma once
// Pointer events of the interface and the components that take them. A handler is found by walking
// from the element under the pointer up through its parents, as the event system delivers them.
#include "engine/base/Math.h"

namespace engine {

class Canvas;
class Graphic;
class SceneObject;

// One pointer's state as the event system passes it to handlers. Game code fills `position` to ask
// what lies under a point.
struct PointerEventData {
    Vec2 position{0, 0};       // screen pixels, origin bottom-left
    Vec2 delta{0, 0};          // movement since the previous frame
    Vec2 pressPosition{0, 0};  // where the pointer went down
    bool dragging = false;
};

// One element under a screen point.
struct RaycastResult {
    Graphic* graphic = nullptr;
    SceneObject* object = nullptr;
    Canvas* canvas = nullptr;  // the root canvas it is drawn on
    int sortingOrder = 0;
    int depth = 0;  // draw order across every canvas; higher is drawn later, on top
};

class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& data) = 0;
    virtual void OnPointerUp(const PointerEventData& data) = 0;
};

class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEventData& data) = 0;
};

class DragHandler {
public:
    virtual ~DragHandler() = default;
    // The pointer went down over it: a drag may follow.
    virtual void OnInitializePotentialDrag(const PointerEventData&) {}
    virtual void OnBeginDrag(const PointerEventData& data) = 0;
    virtual void OnDrag(const PointerEventData& data) = 0;
    virtual void OnEndDrag(const PointerEventData& data) = 0;
};

}  // namespace engine
