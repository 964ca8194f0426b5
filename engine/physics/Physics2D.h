#pragma once
// Project-wide 2D physics settings and queries: gravity, the layer matrix (which layers touch at
// all; a pair that is off neither collides nor triggers) and point queries.
//
// The settings come from content, `<assets>/Settings/Physics2D.json`, read when the physics system
// is installed:
//   {"gravity": [0, -9.81],
//    "layers": {"8": "Player", "9": "Arrow"},      // names for the layer numbers (optional)
//    "ignore": [["Arrow", "Arrow"], ["Player", 10]]} // layer pairs that never touch
// Layers are named or numbered. Settings hold for the whole run, across scene loads.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/base/Math.h"

namespace engine {

class Collider2D;

class Physics2D {
public:
    static constexpr float kPixelsPerUnit = 100;
    static constexpr std::uint32_t kAllLayers = 0xffffffffu;

    static Vec2 gravity();
    static void SetGravity(Vec2 gravity);

    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);
    // Bit b of layer a's mask is set when layers a and b touch.
    static std::uint32_t GetLayerCollisionMask(int layer);

    // Reads a settings file; false (with an error line) when it is not valid. A missing file is
    // not an error: the defaults stay.
    static bool LoadSettings(const std::filesystem::path& file);
    static bool ApplySettings(std::string_view jsonText, std::string& error);
    // Default gravity, every layer touching every layer.
    static void ResetSettings();

    // The first enabled collider (in creation order) that contains the point, or nullptr.
    static Collider2D* OverlapPoint(Vec2 point, std::uint32_t layerMask = kAllLayers);
};

}  // namespace engine
