#pragma once
// Small readers for component properties in scene files. Colours are "#rrggbb", "#rrggbbaa" or
// [r, g, b, a] with channels in 0..1.
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "engine/base/Math.h"

namespace engine {

namespace json_read {
Vec2 ReadVec2(const nlohmann::json& p, const char* key, Vec2 fallback);
// Both numbers or nothing: out is left as it was unless the value is exactly [x, y].
bool ReadExactVec2(const nlohmann::json& p, const char* key, Vec2& out);
Vec3 ReadVec3(const nlohmann::json& p, const char* key, Vec3 fallback);
Vec4 ReadColor(const nlohmann::json& p, const char* key, Vec4 fallback);
float ReadFloat(const nlohmann::json& p, const char* key, float fallback);
int ReadInt(const nlohmann::json& p, const char* key, int fallback);
bool ReadBool(const nlohmann::json& p, const char* key, bool fallback);
std::string ReadString(const nlohmann::json& p, const char* key, std::string fallback);
// "#rgb", "#rrggbb" or "#rrggbbaa"; nothing when the text is not one of those.
std::optional<Vec4> ParseHexColor(std::string_view text);
}  // namespace json_read

}  // namespace engine
