/*
 * Shows a won bird on its own canvas over a full-screen shade, replacing a reveal still up. Show
 * builds the pieces and keeps a pointer to the group in the middle; each frame OnUpdate ages the
 * reveal, scales that group and destroys the whole object once its time is up or a late enough tap
 * comes. OnDestroy clears the shared pointer only if it still names this reveal, so a replaced one
 * cannot wipe out its successor.
 */
#include "game/shop/BirdReveal.h"

#include <algorithm>
#include <string>

#include "engine/assets/Resources.h"
#include "engine/base/Context.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/Sprite.h"
#include "engine/routine/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/shop/SkinController_.h"
#include "game/ui/InterfaceParts.h"

BirdReveal* BirdReveal::current_ = nullptr;

namespace {

constexpr int kRevealSortingOrder = 99;  // over the screens, under a dialog or a notice
constexpr float kGrowSeconds = 0.25f;

}  // namespace

BirdReveal* BirdReveal::Show(std::string_view skin) {
    using namespace interface_parts;
    engine::World* world = engine::Context::CurrentWorld();
    if (!world) return nullptr;
    if (current_) world->Destroy(&current_->object());
    engine::SceneObject* root = world->CreateObject("BirdReveal");
    root->AddComponent<engine::Canvas>()->SetSortingOrder(kRevealSortingOrder);
    BirdReveal* reveal = root->AddComponent<BirdReveal>();
    reveal->skin_ = std::string(skin);

    engine::SceneObject* shade = Element(*world, "Shade", root->transform(), {0, 0}, {0, 0});
    // Anchors in opposite corners with a zero size delta stretch the shade over the whole canvas,
    // whatever the screen's shape.
    engine::RectTransform::Of(*shade)->SetAnchors({0, 0}, {1, 1});
    engine::Image* dim = shade->AddComponent<engine::Image>();
    dim->SetColor(kShade);
    // Taps end the reveal rather than reach the screen under it.
    dim->SetRaycastTarget(true);

    engine::SceneObject* middle = Element(*world, "Reveal", root->transform(), {0, 0}, {600, 600});
    // The burst, the bird and the caption are all children of this object, so scaling it grows
    // them together while the shade keeps its size.
    reveal->grows_ = &middle->transform();
    middle->transform().SetLocalScale({0.3f, 0.3f, 1});
    Picture(*world, "Burst", middle->transform(), "Art/UI/HUD", "NewBestBurst", {0, -10}, {620, 620}, false);
    std::string path(SkinController_::kSkinPath);
    path += skin;
    const engine::SpriteSheet* sheet = engine::Resources::Load<engine::SpriteSheet>(path);
    engine::Image* bird = Picture(*world, "Bird", middle->transform(), "Art/UI/HUD", "NewBestBurst", {0, -20}, {360, 360}, false);
    // The burst sprite given to Picture is replaced here at once. A skin with no sheet, or a sheet
    // without "RightIdle", leaves the bird's image with a null sprite.
    bird->SetSprite(sheet ? sheet->Find("RightIdle") : nullptr);
    Caption(*world, middle->transform(), "NEW BIRD!", 84, {0, 250}, {800, 110});
    current_ = reveal;
    return reveal;
}

void BirdReveal::OnUpdate() {
    // Real time: nothing else moves the interface while it is up, and a paused world still sees it go.
    age_ += engine::Time::unscaledDeltaTime();
    if (grows_) {
        // Grows evenly from 0.3 to full size: at 0.125 seconds the scale is 0.65, and from 0.25 on
        // the min holds it at 1.
        const float s = 0.3f + 0.7f * std::min(1.0f, age_ / kGrowSeconds);
        grows_->SetLocalScale({s, s, 1});
    }
    if (age_ >= kSeconds || (age_ >= kTapAfter && engine::Input::GetPointerDown())) object().world().Destroy(&object());
}

void BirdReveal::OnDestroy() {
    if (current_ == this) current_ = nullptr;
}
