/*
 * Gives interface tests a running application without a window, along with short ways to build
 * canvases, images and buttons. The constructor brings up the application and its systems, a test
 * then builds a tree below a canvas, steps the run and inspects the event system or the picture.
 * All builders create their objects in the one world owned by the run, and hand out plain pointers
 * that the test does not own. Screen turns canvas positions into the pixels that taps and image
 * checks need.
 */
#pragma once
// A headless application with the interface systems, and builders for interface trees in code.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "engine/app/Headless.h"
#include "engine/app/StandardSystems.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

class UiFixture : public ::testing::Test {
public:
    // Components are registered and the systems installed before the event system is looked up,
    // since the lookup can only find a system that is already there.
    explicit UiFixture(int width = 1920, int height = 1080, std::filesystem::path assets = {})
        : run_(Config(width, height, std::move(assets))) {
        engine::RegisterEngineComponents();
        engine::InstallStandardSystems(run_.app());
        events_ = run_.app().GetSystem<engine::EventSystem>();
    }

    // Static, because the constructor calls it to build the first member, before any member
    // exists.
    static engine::AppConfig Config(int width, int height, std::filesystem::path assets = {}) {
        engine::AppConfig c;
        c.width = width;
        c.height = height;
        c.assets = std::move(assets);
        return c;
    }

    engine::World& world() { return run_.world(); }
    engine::EventSystem& events() { return *events_; }
    engine::HeadlessRun& run() { return run_; }

    engine::Canvas* MakeCanvas(const std::string& name, int sortingOrder = 0) {
        engine::SceneObject* o = world().CreateObject(name);
        auto* c = o->AddComponent<engine::Canvas>();
        c->SetSortingOrder(sortingOrder);
        return c;
    }

    // A centred-anchor element with an image, at `position` (anchored) with `size`.
    engine::Image* MakeImage(engine::SceneObject& parent, const std::string& name, engine::Vec2 position,
                             engine::Vec2 size) {
        engine::SceneObject* o = world().CreateObject(name, &parent.transform());
        // Size and position live on the rect transform, so it has to be ensured before they can be
        // set.
        auto& r = engine::RectTransform::Ensure(*o);
        r.SetSizeDelta(size);
        r.SetAnchoredPosition(position);
        return o->AddComponent<engine::Image>();
    }

    engine::Button* MakeButton(engine::SceneObject& parent, const std::string& name, engine::Vec2 position,
                               engine::Vec2 size) {
        // The button goes on the same object as its image, so one rectangle serves both.
        engine::Image* image = MakeImage(parent, name, position, size);
        return image->object().AddComponent<engine::Button>();
    }

    // Screen pixel of a point given in the canvas space of a full-screen camera canvas.
    engine::Vec2 Screen(engine::Vec2 canvasPoint) {
        const float width = static_cast<float>(run_.app().frontEnd().width());
        const float height = static_cast<float>(run_.app().frontEnd().height());
        // Height alone sets the scale, and canvas (0, 0) is the screen centre. At 1280 x 720 the
        // point (300, -150) becomes (840, 260).
        const float k = height / 1080.0f;
        return {canvasPoint.x * k + width * 0.5f, canvasPoint.y * k + height * 0.5f};
    }

    engine::HeadlessRun run_;
    // Borrowed from the application in run_, so it must not be deleted or used after the run is
    // gone.
    engine::EventSystem* events_ = nullptr;
};
