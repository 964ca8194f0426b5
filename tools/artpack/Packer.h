#pragma once
// Rectangle packing for sprite sheets. Each sprite gets `padding` pixels of its own on every side,
// filled later by edge extrusion, so bilinear sampling at a sprite's edge never reads a neighbour.
#include <string>
#include <vector>

#include "tools/artpack/Image.h"

namespace artpack {

struct Size {
    int w = 0;
    int h = 0;
};

struct Placement {
    int x = 0;  // top-left pixel of the sprite itself (inside its padding)
    int y = 0;
};

struct PackResult {
    bool ok = false;
    int width = 0;
    int height = 0;
    std::vector<Placement> placements;  // one per input, same order
    std::string error;
};

// Shelf packing, tallest first. Tries power-of-two widths up to maxSize and keeps the smallest
// sheet; fails (with a reason) when a sprite is empty or the sprites cannot fit in maxSize.
PackResult PackShelves(const std::vector<Size>& sizes, int padding, int maxSize);

// Copies each sprite into a new sheet at its placement and extrudes its edge pixels into its
// padding (corners take the corner pixel).
Image ComposeSheet(const PackResult& packing, const std::vector<const Image*>& sprites, int padding);

}  // namespace artpack
