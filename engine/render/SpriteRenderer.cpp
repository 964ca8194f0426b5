/*
 * Keeps the shown sprite renderers in a list held by the application's context and turns that list
 * into draw items when SubmitAll runs. Enabling appends a renderer; disabling blanks its slot and
 * raises a flag, and the blanks are squeezed out later, before drawing or before the list would
 * have to grow. A listed renderer remembers its slot, so list[listIndex_] == this is the test for
 * being listed, and code that moves entries must update that index.
 */
#include "engine/render/SpriteRenderer.h"

#include <nlohmann/json.hpp>

#include "engine/base/Context.h"
#include "engine/base/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/Sprite.h"

namespace engine {
namespace {
// Room for the renderers of a busy scene, made with the first one.
constexpr std::size_t kRoom = 2048;
}  // namespace

void SpriteRenderer::SetSprite(const Sprite* sprite) {
    // Setting the same sprite again asks for nothing. The sprite is held by bare pointer and must
    // outlive its use here.
    if (sprite && sprite != sprite_ && !sprite->texture().resident()) sprite->texture().RequestPixels();
    sprite_ = sprite;
}

void SpriteRenderer::SetSortingLayer(const std::string& name) {
    sortingLayer_ = name;
    sortingLayerValue_ = SortingLayers::ValueOf(name);
}

// The list is the application's own (its context's), so that two applications in one process each
// draw only their own sprites.
void SpriteRenderer::OnEnable() {
    Context::Sprites& r = object().world().context().sprites;
    // The slot is compared, not just the index: a new renderer has index 0, which may be another's
    // slot. Enabling twice therefore does not list it twice.
    if (listIndex_ < r.list.size() && r.list[listIndex_] == this) return;
    // Layer values may have been defined after this component was loaded.
    sortingLayerValue_ = SortingLayers::Has(sortingLayer_) ? SortingLayers::ValueOf(sortingLayer_) : sortingLayerValue_;
    // Holes are closed where the list is drawn, and a run that does not draw would let it grow
    // with every renderer shown: they are closed here too before it has to grow, keeping the order.
    if (r.holes && r.list.size() == r.list.capacity()) CloseHoles(r);
    if (r.list.capacity() == 0) r.list.reserve(kRoom);
    listIndex_ = r.list.size();
    r.list.push_back(this);
    ++r.live;
}

void SpriteRenderer::OnDisable() {
    Context::Sprites& r = object().world().context().sprites;
    if (listIndex_ < r.list.size() && r.list[listIndex_] == this) {
        // Blanking leaves the other renderers' indices valid; live drops at once, while the list
        // keeps its length until the holes are closed.
        r.list[listIndex_] = nullptr;
        --r.live;
        r.holes = true;
    }
}

void SpriteRenderer::CloseHoles(Context::Sprites& r) {
    std::size_t n = 0;
    // Compacts in place: n never passes the slot being read, so nothing unread is overwritten. [A,
    // null, B, null, C] becomes [A, B, C] with indices 0, 1, 2.
    for (SpriteRenderer* s : r.list) {
        if (!s) continue;
        s->listIndex_ = n;
        r.list[n++] = s;
    }
    r.list.resize(n);
    r.holes = false;
}

std::size_t SpriteRenderer::liveCount(const Context& context) { return context.sprites.live; }

bool SpriteRenderer::WorldCorners(Vec2 out[4]) const {
    if (!sprite_) return false;
    RenderQueue::SpriteCorners(*sprite_, Affine2D::Of(transform()), flipX_, flipY_, out);
    return true;
}

void SpriteRenderer::SubmitAll(Context& context, RenderQueue& queue) {
    Context::Sprites& r = context.sprites;
    if (r.holes) CloseHoles(r);
    // Entries need no null test here, because blank slots exist only while the holes flag is set.
    for (SpriteRenderer* s : r.list) {
        if (!s->sprite_ || s->color_.a <= 0 || !s->isActiveAndEnabled()) continue;
        const Transform& t = s->transform();
        const float z = t.position().z;
        queue.SubmitSprite(*s->sprite_, Affine2D::Of(t), s->color_, {s->sortingLayerValue_, s->sortingOrder_, z}, s->flipX_,
                           s->flipY_);
    }
}

void SpriteRenderer::Load(const nlohmann::json& p) {
    Component::Load(p);
    if (auto it = p.find("sprite"); it != p.end() && it->is_string()) {
        // A string "sprite" wins over "sheet". Its result replaces the sprite even when it is
        // nullptr, whereas a sheet that does not load leaves the sprite as it was.
        sprite_ = Resources::Load<Sprite>(it->get<std::string>());
    } else if (auto sh = p.find("sheet"); sh != p.end() && sh->is_string()) {
        const std::string path = sh->get<std::string>();
        if (const SpriteSheet* sheet = Resources::Load<SpriteSheet>(path)) {
            if (auto n = p.find("spriteName"); n != p.end() && n->is_string()) {
                sprite_ = sheet->Find(n->get<std::string>());
                if (!sprite_) Log::Warning("Sprite \"" + n->get<std::string>() + "\" is not in " + path);
            } else if (auto i = p.find("spriteIndex"); i != p.end() && i->is_number_integer()) {
                // An index of -1 and one equal to the sheet's size both give nullptr and the
                // warning.
                sprite_ = i->get<int>() >= 0 ? sheet->at(static_cast<std::size_t>(i->get<int>())) : nullptr;
                if (!sprite_) Log::Warning("Sprite index " + std::to_string(i->get<int>()) + " is not in " + path);
            } else {
                sprite_ = sheet->at(0);
            }
        }
    }
    if (auto it = p.find("color"); it != p.end() && it->is_array() && (it->size() == 3 || it->size() == 4)) {
        for (std::size_t i = 0; i < it->size(); ++i) {
            // Three elements leave the alpha as it was, and an element that is not a number leaves
            // its channel as it was.
            if ((*it)[i].is_number()) color_[static_cast<int>(i)] = (*it)[i].get<float>();
        }
    }
    if (auto it = p.find("flipX"); it != p.end() && it->is_boolean()) flipX_ = it->get<bool>();
    if (auto it = p.find("flipY"); it != p.end() && it->is_boolean()) flipY_ = it->get<bool>();
    if (auto it = p.find("sortingOrder"); it != p.end() && it->is_number_integer()) sortingOrder_ = it->get<int>();
    if (auto it = p.find("sortingLayer"); it != p.end() && it->is_string()) SetSortingLayer(it->get<std::string>());
}

void SpriteRenderer::Dump(nlohmann::json& out) const {
    out["sprite"] = sprite_ ? sprite_->name() : std::string();
    out["sheet"] = sprite_ ? sprite_->sheet().path() : std::string();
    out["color"] = {color_.r, color_.g, color_.b, color_.a};
    out["sortingLayer"] = sortingLayer_;
    out["sortingOrder"] = sortingOrder_;
    if (flipX_) out["flipX"] = true;
    if (flipY_) out["flipY"] = true;
}

}  // namespace engine
