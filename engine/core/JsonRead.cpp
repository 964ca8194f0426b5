/*
 * Turns loosely written JSON properties into typed values. Each keyed reader looks its key up and
 * checks the type before converting, so a missing or mistyped value gives the caller's fallback,
 * or false from ReadExactVec2. Colour strings go through ParseHexColor, whose empty result becomes
 * the fallback too.
 */
#include "engine/core/JsonRead.h"

#include <nlohmann/json.hpp>

namespace engine::json_read {

using nlohmann::json;

// Fewer than two elements give the whole fallback, while a non-number loses only its own place:
// ["a", 5] with fallback (1, 2) reads as (1, 5).
Vec2 ReadVec2(const json& p, const char* key, Vec2 fallback) {
    auto it = p.find(key);
    if (it == p.end() || !it->is_array() || it->size() < 2) return fallback;
    Vec2 v = fallback;
    for (int i = 0; i < 2; ++i) {
        if ((*it)[i].is_number()) v[i] = (*it)[i].get<float>();
    }
    return v;
}

bool ReadExactVec2(const json& p, const char* key, Vec2& out) {
    auto it = p.find(key);
    if (it == p.end() || !it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number())
        return false;
    out = {(*it)[0].get<float>(), (*it)[1].get<float>()};
    return true;
}

// Two elements are enough, z then staying the fallback's: [4, 5] over (0, 0, 1) gives (4, 5, 1).
Vec3 ReadVec3(const json& p, const char* key, Vec3 fallback) {
    auto it = p.find(key);
    if (it == p.end() || !it->is_array() || it->size() < 2) return fallback;
    Vec3 v = fallback;
    for (std::size_t i = 0; i < 3 && i < it->size(); ++i) {
        if ((*it)[i].is_number()) v[static_cast<int>(i)] = (*it)[i].get<float>();
    }
    return v;
}

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::optional<Vec4> ParseHexColor(std::string_view text) {
    if (text.empty() || text[0] != '#') return std::nullopt;
    text.remove_prefix(1);
    // Checked before any conversion, so the lambdas below never work with HexDigit's -1.
    for (char c : text) {
        if (HexDigit(c) < 0) return std::nullopt;
    }
    auto pair = [&](std::size_t i) { return static_cast<float>(HexDigit(text[i]) * 16 + HexDigit(text[i + 1])) / 255.0f; };
    if (text.size() == 3) {
        // Times 17 repeats the digit: 8 becomes 136, the same as 88 in the long form, and f
        // becomes 255.
        auto one = [&](std::size_t i) { return static_cast<float>(HexDigit(text[i]) * 17) / 255.0f; };
        return Vec4(one(0), one(1), one(2), 1.0f);
    }
    if (text.size() == 6) return Vec4(pair(0), pair(2), pair(4), 1.0f);
    if (text.size() == 8) return Vec4(pair(0), pair(2), pair(4), pair(6));
    return std::nullopt;
}

Vec4 ReadColor(const json& p, const char* key, Vec4 fallback) {
    auto it = p.find(key);
    if (it == p.end()) return fallback;
    if (it->is_string()) return ParseHexColor(it->get<std::string>()).value_or(fallback);
    if (!it->is_array() || it->size() < 3) return fallback;
    Vec4 v = fallback;
    // An array without a numeric fourth element is opaque, whatever alpha the fallback has.
    v.a = 1.0f;
    for (std::size_t i = 0; i < 4 && i < it->size(); ++i) {
        if ((*it)[i].is_number()) v[static_cast<int>(i)] = (*it)[i].get<float>();
    }
    return v;
}

float ReadFloat(const json& p, const char* key, float fallback) {
    auto it = p.find(key);
    return it != p.end() && it->is_number() ? it->get<float>() : fallback;
}

// A number written as 3.0 is held as a float, so it gives the fallback and not 3.
int ReadInt(const json& p, const char* key, int fallback) {
    auto it = p.find(key);
    return it != p.end() && it->is_number_integer() ? it->get<int>() : fallback;
}

bool ReadBool(const json& p, const char* key, bool fallback) {
    auto it = p.find(key);
    return it != p.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

std::string ReadString(const json& p, const char* key, std::string fallback) {
    auto it = p.find(key);
    return it != p.end() && it->is_string() ? it->get<std::string>() : fallback;
}

}  // namespace engine::json_read
