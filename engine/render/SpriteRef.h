#pragma once
// Sprites named in content files. A reference is a path to a sprite of its own
// ("Art/UI/Purchased_Button"), or a sprite of a sheet by name or by index:
// {"sheet": "Art/UI/Settings", "name": "ToggleOn"}, {"sheet": "Art/UI/Settings", "index": 5}.
#include <nlohmann/json_fwd.hpp>

#include <string_view>

#include "engine/base/Math.h"

namespace engine {

class Sprite;

// nullptr (with a warning line) when the reference names nothing.
const Sprite* LoadSpriteRef(const nlohmann::json& ref);
const Sprite* LoadSheetSprite(std::string_view sheet, std::string_view name);
// Width and height of the sprite's rectangle in pixels; (0, 0) for none.
Vec2 SpritePixelSize(const Sprite* sprite);
std::string_view SpriteName(const Sprite* sprite);

}  // namespace engine
