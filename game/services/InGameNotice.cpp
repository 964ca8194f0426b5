/*
 * Builds a one-line notice from scene objects on a canvas of its own and keeps a static pointer to
 * the one that is up. Show replaces a notice still standing, lays out the pill and its text, then
 * fits the pill to the measured text. From there the component counts its own time down each frame
 * and destroys its object, and OnDestroy clears the shared pointer.
 */
#include "game/services/InGameNotice.h"

#include <algorithm>

#include "engine/base/Context.h"
#include "engine/core/SceneObject.h"
#include "engine/routine/Time.h"
#include "engine/core/World.h"
#include "engine/render/SpriteRef.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextField.h"

InGameNotice* InGameNotice::current_ = nullptr;

namespace {
constexpr int kNoticeSortingOrder = 101;  // above the dialogs too
constexpr float kHeight = 90;
constexpr float kMostWidth = 1500;

engine::RectTransform& Placed(engine::SceneObject& o, engine::Vec2 position, engine::Vec2 size) {
    engine::RectTransform& r = engine::RectTransform::Ensure(o);
    r.SetSizeDelta(size);
    r.SetAnchoredPosition(position);
    return r;
}
}  // namespace

InGameNotice* InGameNotice::Show(std::string_view text) {
    // Shown from a service's callback, not a component: in the application in use.
    engine::World* world = engine::Context::CurrentWorld();
    if (!world) return nullptr;
    // OnDestroy clears current_ only while it still names the notice being destroyed, so the
    // pointer set at the end of Show survives whether the old object goes at once or later.
    if (current_) world->Destroy(&current_->object());

    engine::SceneObject* root = world->CreateObject("InGameNotice");
    root->AddComponent<engine::Canvas>()->SetSortingOrder(kNoticeSortingOrder);
    InGameNotice* notice = root->AddComponent<InGameNotice>();
    notice->text_ = std::string(text);

    // A dark pill like the counters, low in the middle, clear of the egg button and the counters.
    engine::SceneObject* pill = world->CreateObject("Pill", &root->transform());
    engine::RectTransform& place = Placed(*pill, {0, 80}, {kMostWidth, kHeight});
    place.SetAnchors({0.5f, 0}, {0.5f, 0});
    engine::Image* back = pill->AddComponent<engine::Image>();
    back->SetSprite(engine::LoadSheetSprite("Art/UI/Common", "CounterPill"));
    back->SetType(engine::Image::Type::Sliced);
    back->SetRaycastTarget(false);

    engine::SceneObject* label = world->CreateObject("Text", &pill->transform());
    Placed(*label, {0, 2}, {kMostWidth - 60, kHeight - 10});
    engine::TextField* line = label->AddComponent<engine::TextField>();
    // The text comes from the caller and may hold any characters, so none of them are read as
    // formatting tags.
    line->SetRichText(false);
    line->SetWordWrap(false);
    line->SetFont("Fonts/DejaVuSans-Bold");
    line->SetFontSize(36);
    line->SetAlignment(engine::TextAlignH::Center, engine::TextAlignV::Middle);
    line->SetColor({1, 1, 1, 1});
    line->SetRaycastTarget(false);
    line->SetText(text);
    place.SetSizeDelta({std::min(line->preferredSize().x + 80, kMostWidth), kHeight});
    current_ = notice;
    return notice;
}

void InGameNotice::OnUpdate() {
    // Real time: a notice shown while the game is paused still goes.
    left_ -= engine::Time::unscaledDeltaTime();
    if (left_ <= 0) object().world().Destroy(&object());
}

void InGameNotice::OnDestroy() {
    if (current_ == this) current_ = nullptr;
}
