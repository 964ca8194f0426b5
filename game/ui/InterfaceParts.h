#pragma once
// Building blocks for screens the game draws from code in its own look (the in-game dialogs, the
// comfort settings page): rectangles, pictures from a sprite sheet, text in the game's bold font
// and the white capitals with a plum shadow that the interface art uses for its words.
#include <string_view>

#include "engine/base/Math.h"
#include "engine/ui/TextLayout.h"

namespace engine {
class Image;
class SceneObject;
class TextField;
class Transform;
class World;
}  // namespace engine

namespace interface_parts {

inline constexpr const char* kBoldFont = "Fonts/DejaVuSans-Bold";
// The plum outline of the art, white, and the shade behind every screen.
inline const engine::Vec4 kInk{0.165f, 0.129f, 0.224f, 1};
inline const engine::Vec4 kWhite{1, 1, 1, 1};
inline const engine::Vec4 kShade{0.09f, 0.07f, 0.16f, 0.6f};

engine::SceneObject* Element(engine::World& world, const char* name, engine::Transform& parent, engine::Vec2 position,
                             engine::Vec2 size);
// Not a raycast target unless the caller makes it one.
engine::Image* Picture(engine::World& world, const char* name, engine::Transform& parent, std::string_view sheet,
                       std::string_view sprite, engine::Vec2 position, engine::Vec2 size, bool sliced);
engine::TextField* Label(engine::World& world, engine::Transform& parent, std::string_view text, float size,
                         engine::Vec2 position, engine::Vec2 box, engine::Vec4 colour,
                         engine::TextAlignH align = engine::TextAlignH::Center);
// The shadow is a second field under the one returned; `shadow` (when given) receives it.
// The first object of that name below `from`, depth first; nullptr when there is none. Screens
// repeat names (the shop's skin buttons are named like the carousel's), so each searches its own.
engine::SceneObject* FindBelow(const engine::Transform& from, std::string_view name);

engine::TextField* Caption(engine::World& world, engine::Transform& parent, std::string_view text, float size,
                           engine::Vec2 position, engine::Vec2 box, engine::TextAlignH align = engine::TextAlignH::Center,
                           engine::TextField** shadow = nullptr);

}  // namespace interface_parts
