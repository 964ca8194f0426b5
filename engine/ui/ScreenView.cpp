/*
 * Converts between screen pixels and world positions for an orthographic camera. Both directions
 * measure from the screen's centre and use the same worldPerPixel() scale, so in x and y one
 * undoes the other.
 */
#include "engine/ui/ScreenView.h"

#include "engine/base/Context.h"
#include "engine/core/Runtime.h"
#include "engine/input/FrontEnd.h"
#include "engine/ui/EventSystem.h"

namespace engine {

Vec3 ScreenView::ScreenToWorld(Vec2 pixel, float z) const {
    const float k = worldPerPixel();
    return {cameraPosition.x + (pixel.x - width * 0.5f) * k, cameraPosition.y + (pixel.y - height * 0.5f) * k, z};
}

Vec2 ScreenView::WorldToScreen(const Vec3& world) const {
    const float k = worldPerPixel();
    // A screen without height gives a scale of zero, which the next line would divide by.
    if (k <= 0) return {0, 0};
    return {(world.x - cameraPosition.x) / k + width * 0.5f, (world.y - cameraPosition.y) / k + height * 0.5f};
}

ScreenView ScreenView::Of(const Context& context) {
    if (const EventSystem* es = context.events) return es->view();
    ScreenView v;
    if (Runtime* app = context.runtime) {
        v.width = static_cast<float>(app->frontEnd().width());
        v.height = static_cast<float>(app->frontEnd().height());
    }
    return v;
}

}  // namespace engine
