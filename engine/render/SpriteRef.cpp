/*
 * Resolves a reference to a sprite pointer. A string goes straight to Resources, while an object
 * goes through its sheet, by name or else by index. The two helpers at the end accept nullptr, so
 * the result of a failed lookup can be passed to them unchecked.
 */
#include "engine/render/SpriteRef.h"

#include <nlohmann/json.hpp>

#include "engine/assets/Resources.h"
#include "engine/base/Log.h"
#include "engine/render/Sprite.h"

namespace engine {

// Warns only when the sheet loaded but lacks the name.
const Sprite* LoadSheetSprite(std::string_view sheet, std::string_view name) {
    const SpriteSheet* s = Resources::Load<SpriteSheet>(sheet);
    if (!s) return nullptr;
    const Sprite* sprite = s->Find(name);
    if (!sprite) Log::Warning("Sprite sheet " + std::string(sheet) + " has no sprite \"" + std::string(name) + "\"");
    return sprite;
}

const Sprite* LoadSpriteRef(const nlohmann::json& ref) {
    if (ref.is_string()) return Resources::Load<Sprite>(ref.get<std::string>());
    if (ref.is_object() && ref.contains("sheet") && ref["sheet"].is_string()) {
        const std::string sheet = ref["sheet"].get<std::string>();
        // A name takes precedence over an index, and an unknown name does not fall back to it.
        if (auto name = ref.find("name"); name != ref.end() && name->is_string()) return LoadSheetSprite(sheet, name->get<std::string>());
        // A negative index is not unsigned, so it ends at the general warning below.
        if (auto index = ref.find("index"); index != ref.end() && index->is_number_unsigned()) {
            const SpriteSheet* s = Resources::Load<SpriteSheet>(sheet);
            if (!s) return nullptr;
            const Sprite* sprite = s->at(index->get<std::size_t>());
            if (!sprite) Log::Warning("Sprite sheet " + sheet + " has no sprite " + std::to_string(index->get<std::size_t>()));
            return sprite;
        }
    }
    Log::Warning("A sprite is named by a path, or by {\"sheet\", \"name\"} or {\"sheet\", \"index\"}: " + ref.dump());
    return nullptr;
}

Vec2 SpritePixelSize(const Sprite* sprite) {
    if (!sprite) return {0, 0};
    return {sprite->rect().w, sprite->rect().h};
}

// The view points into the sprite's own name and is valid only as long as the sprite.
std::string_view SpriteName(const Sprite* sprite) { return sprite ? std::string_view(sprite->name()) : std::string_view(); }

}  // namespace engine
