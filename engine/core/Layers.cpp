/*
 * Keeps one process-wide table of layer names, indexed by layer number, that Define and
 * ResetToDefaults write and the two lookups read. An empty string marks a layer without a name.
 */
#include "engine/core/Layers.h"

#include <array>

namespace engine {
namespace {
std::array<std::string, Layers::kCount>& Names() {
    static std::array<std::string, Layers::kCount> names = [] {
        std::array<std::string, Layers::kCount> n{};
        n[0] = "Default";
        n[1] = "TransparentFX";
        n[2] = "Ignore Raycast";
        n[4] = "Water";
        n[5] = "UI";
        return n;
    }();
    return names;
}
}  // namespace

void Layers::Define(int index, std::string name) {
    if (index >= 0 && index < kCount) Names()[static_cast<std::size_t>(index)] = std::move(name);
}

int Layers::NameToLayer(std::string_view name) {
    // Without this check an empty name would match the first unnamed layer, which is 3 under the
    // defaults.
    if (name.empty()) return -1;
    // If two layers share a name, the lowest index wins.
    for (int i = 0; i < kCount; ++i) {
        if (Names()[static_cast<std::size_t>(i)] == name) return i;
    }
    return -1;
}

const std::string& Layers::LayerToName(int index) {
    static const std::string none;
    return index >= 0 && index < kCount ? Names()[static_cast<std::size_t>(index)] : none;
}

void Layers::ResetToDefaults() {
    for (auto& n : Names()) n.clear();
    Names()[0] = "Default";
    Names()[1] = "TransparentFX";
    Names()[2] = "Ignore Raycast";
    Names()[4] = "Water";
    Names()[5] = "UI";
}

}  // namespace engine
