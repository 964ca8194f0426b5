/*
 * Keeps one process-wide set of physics settings, gravity and a matrix of which layers touch, and
 * answers point queries through the world in use. Settings change by direct calls or from JSON,
 * which is checked in full before it is applied. Each change to the matrix raises a version
 * number, so a holder of an earlier number can tell that its filtering is out of date.
 */
#include "engine/physics/Physics2D.h"

#include <array>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "engine/base/Log.h"
#include "engine/core/Layers.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {
namespace {

constexpr Vec2 kDefaultGravity{0.0f, -9.81f};

// Bit b of masks[a] says whether layers a and b touch. The matrix is kept symmetric, so either row
// gives the same answer.
struct Settings {
    Vec2 gravity = kDefaultGravity;
    std::array<std::uint32_t, 32> masks;
    std::uint32_t version = 1;
    Settings() { masks.fill(Physics2D::kAllLayers); }
};

Settings& S() {
    static Settings s;
    return s;
}

// Guards both the array index and the shift count in the functions below.
bool ValidLayer(int l) { return l >= 0 && l < Layers::kCount; }

// A layer named or numbered in a settings file (names from the same file first); -1 when unknown.
int ReadLayer(const nlohmann::json& v, const std::vector<std::pair<int, std::string>>& names) {
    // Only whole numbers count: 3 is a layer, while 3.0 parses as a float and ends as -1.
    if (v.is_number_integer()) {
        const int l = v.get<int>();
        return ValidLayer(l) ? l : -1;
    }
    if (!v.is_string()) return -1;
    // The file's own names are not defined until all of it has been checked, so Layers cannot know
    // them yet.
    for (const auto& [index, name] : names) {
        if (name == v.get<std::string>()) return index;
    }
    return Layers::NameToLayer(v.get<std::string>());
}

}  // namespace

namespace physics_detail {
// A layer out of range touches everything. For a = 3 and b = 5 this tests bit 5 of masks[3].
bool LayersTouch(int a, int b) {
    if (!ValidLayer(a) || !ValidLayer(b)) return true;
    return (S().masks[static_cast<std::size_t>(a)] >> b) & 1u;
}
std::uint32_t MatrixVersion() { return S().version; }
}  // namespace physics_detail

Vec2 Physics2D::gravity() { return S().gravity; }
void Physics2D::SetGravity(Vec2 gravity) { S().gravity = gravity; }

// Writes both rows to keep the matrix symmetric: ignoring 2 and 5 clears bit 5 of masks[2] and bit
// 2 of masks[5]. With a equal to b, both writes hit the same bit.
void Physics2D::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (!ValidLayer(a) || !ValidLayer(b)) {
        Log::Warning("IgnoreLayerCollision: no layer " + std::to_string(ValidLayer(a) ? b : a));
        return;
    }
    auto& m = S().masks;
    const std::uint32_t bitB = 1u << b;
    const std::uint32_t bitA = 1u << a;
    if (ignore) {
        m[static_cast<std::size_t>(a)] &= ~bitB;
        m[static_cast<std::size_t>(b)] &= ~bitA;
    } else {
        m[static_cast<std::size_t>(a)] |= bitB;
        m[static_cast<std::size_t>(b)] |= bitA;
    }
    ++S().version;
}

bool Physics2D::GetIgnoreLayerCollision(int a, int b) { return !physics_detail::LayersTouch(a, b); }

std::uint32_t Physics2D::GetLayerCollisionMask(int layer) {
    return ValidLayer(layer) ? S().masks[static_cast<std::size_t>(layer)] : kAllLayers;
}

void Physics2D::ResetSettings() {
    S().gravity = kDefaultGravity;
    S().masks.fill(kAllLayers);
    // Counts on instead of returning to 1, so numbers taken before the reset no longer match.
    ++S().version;
}

bool Physics2D::ApplySettings(std::string_view text, std::string& error) {
    // With exceptions turned off, a syntax error comes back as a discarded value.
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return error = "not a JSON object", false;
    // Check everything before changing anything, so a bad file leaves the settings as they were.
    Vec2 gravity = S().gravity;
    if (auto g = doc.find("gravity"); g != doc.end()) {
        if (!g->is_array() || g->size() != 2 || !(*g)[0].is_number() || !(*g)[1].is_number())
            return error = "\"gravity\" must be [x, y]", false;
        gravity = {(*g)[0].get<float>(), (*g)[1].get<float>()};
    }
    std::vector<std::pair<int, std::string>> names;
    if (auto l = doc.find("layers"); l != doc.end()) {
        if (!l->is_object()) return error = "\"layers\" must map layer numbers to names", false;
        for (const auto& [key, value] : l->items()) {
            int index = -1;
            std::istringstream in(key);
            // The whole key must be the number: "12" passes, "12a" stops before the end, and "40"
            // is out of range.
            if (!(in >> index) || !in.eof() || !ValidLayer(index) || !value.is_string() || value.get<std::string>().empty())
                return error = "bad layer entry \"" + key + "\" (a number 0-31 naming a non-empty string)", false;
            names.emplace_back(index, value.get<std::string>());
        }
    }
    std::vector<std::pair<int, int>> ignored;
    if (auto ig = doc.find("ignore"); ig != doc.end()) {
        if (!ig->is_array()) return error = "\"ignore\" must be a list of layer pairs", false;
        for (const auto& pair : *ig) {
            if (!pair.is_array() || pair.size() != 2) return error = "each \"ignore\" entry is a pair of layers", false;
            const int a = ReadLayer(pair[0], names);
            const int b = ReadLayer(pair[1], names);
            if (a < 0 || b < 0) return error = "unknown layer in \"ignore\": " + pair.dump(), false;
            ignored.emplace_back(a, b);
        }
    }
    // Nothing from here on returns an error, so the changes go in together.
    for (const auto& [index, name] : names) Layers::Define(index, name);
    S().gravity = gravity;
    // Pairs ignored earlier are forgotten, even when the file has no "ignore" list; a missing
    // "gravity" keeps the current one.
    S().masks.fill(kAllLayers);
    for (const auto& [a, b] : ignored) IgnoreLayerCollision(a, b, true);
    // Covers a file without ignored pairs, where the loop above raises nothing.
    ++S().version;
    return true;
}

// Returns false both for a file that cannot be opened and for invalid contents, but logs only the
// second.
bool Physics2D::LoadSettings(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) return false;
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    if (!ApplySettings(text.str(), error)) {
        Log::Error("Physics settings " + file.string() + " are not valid: " + error);
        return false;
    }
    return true;
}

Collider2D* Physics2D::OverlapPoint(Vec2 point, std::uint32_t layerMask) {
    physics_detail::PhysicsWorld* w = physics_detail::PhysicsWorld::InUse();
    return w ? w->OverlapPoint(point, layerMask) : nullptr;
}

}  // namespace engine
