#pragma once
// Named layers (0..31) for physics filtering and drawing. Content defines the game's own names.
#include <string>
#include <string_view>

namespace engine {

class Layers {
public:
    static constexpr int kCount = 32;
    static void Define(int index, std::string name);
    // -1 when no layer has that name.
    static int NameToLayer(std::string_view name);
    static const std::string& LayerToName(int index);
    static void ResetToDefaults();
};

}  // namespace engine
