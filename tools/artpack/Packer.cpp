/*
 * Lays sprites out on horizontal shelves and then paints them into one sheet. PackShelves checks
 * the input, fixes one placing order and runs TryWidth with it over a range of widths, then picks
 * among the layouts that fit. ComposeSheet copies pixels to the chosen places. Index i means the
 * same sprite in the sizes, the placements and the images, and both steps need the same padding,
 * since one reserves the space that the other fills.
 */
#include "tools/artpack/Packer.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace artpack {

namespace {

// One candidate layout. Its placements count only when fits is true, because TryWidth can return
// before filling them all.
struct Trial {
    bool fits = false;
    int width = 0;
    int height = 0;
    std::vector<Placement> placements;
};

// Fills shelves left to right and opens a new one when a cell would pass the width. With width 10
// and cells 6x5, 4x3 and 5x2, the first two share the shelf at y 0, the third starts a shelf at y
// 5, and the sheet is 10x7.
Trial TryWidth(const std::vector<Size>& sizes, const std::vector<size_t>& order, int padding, int width,
               int maxSize) {
    Trial trial;
    trial.width = width;
    trial.placements.resize(sizes.size());
    int shelfY = 0, shelfHeight = 0, cursorX = 0, usedWidth = 0;
    for (size_t index : order) {
        const int cellW = sizes[index].w + 2 * padding;
        const int cellH = sizes[index].h + 2 * padding;
        if (cellW > width) return trial;
        if (cursorX + cellW > width) {
            shelfY += shelfHeight;
            cursorX = 0;
            shelfHeight = 0;
        }
        // Stored under the sprite's input index, not its turn in the order, so callers never see
        // the sorting.
        trial.placements[index] = {cursorX + padding, shelfY + padding};
        cursorX += cellW;
        usedWidth = std::max(usedWidth, cursorX);
        shelfHeight = std::max(shelfHeight, cellH);
    }
    // The sheet ends where its widest shelf does: no column is kept that no sprite uses.
    trial.width = usedWidth;
    trial.height = shelfY + shelfHeight;
    trial.fits = trial.height <= maxSize;
    return trial;
}

}  // namespace

PackResult PackShelves(const std::vector<Size>& sizes, int padding, int maxSize) {
    PackResult result;
    if (sizes.empty()) {
        result.error = "a sheet needs at least one sprite";
        return result;
    }
    if (padding < 0) {
        result.error = "padding cannot be negative";
        return result;
    }
    int widest = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        if (sizes[i].w <= 0 || sizes[i].h <= 0) {
            result.error = "sprite " + std::to_string(i) + " is empty (" + std::to_string(sizes[i].w) + "x" +
                           std::to_string(sizes[i].h) + ")";
            return result;
        }
        // This check also guarantees widest <= maxSize, so the width loop below runs at least
        // once. With padding 2 and a limit of 4096, a sprite side may be 4092 at most.
        if (sizes[i].w + 2 * padding > maxSize || sizes[i].h + 2 * padding > maxSize) {
            result.error = "sprite " + std::to_string(i) + " (" + std::to_string(sizes[i].w) + "x" +
                           std::to_string(sizes[i].h) + ") does not fit in a " + std::to_string(maxSize) +
                           " pixel sheet with its padding";
            return result;
        }
        widest = std::max(widest, sizes[i].w + 2 * padding);
    }
    // Tallest first keeps shelves full; ties keep the description's order so output is stable.
    std::vector<size_t> order(sizes.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (sizes[a].h != sizes[b].h) return sizes[a].h > sizes[b].h;
        return sizes[a].w > sizes[b].w;
    });

    // Every shelf width from the widest sprite up, in steps of a few pixels: the sheet is decoded
    // whole into memory, so its area is what it costs.
    constexpr int kWidthStep = 4;
    std::vector<Trial> trials;
    double smallest = 0;
    // Starting at the widest cell means no trial fails for a sprite wider than its shelf; only the
    // height can rule one out.
    for (int width = widest; width <= maxSize; width += kWidthStep) {
        Trial trial = TryWidth(sizes, order, padding, width, maxSize);
        if (!trial.fits) continue;
        const double area = double(trial.width) * trial.height;
        if (trials.empty() || area < smallest) smallest = area;
        trials.push_back(std::move(trial));
    }
    // The smallest sheet, or a squarer one within a fiftieth of it: very tall strips are awkward to
    // look at and to upload.
    const bool found = !trials.empty();
    Trial best;
    // This needs a second pass because the smallest area is known only after all trials. With a
    // smallest area of 10000, sheets up to 10200 compete on the gap between width and height, and
    // a tie keeps the earlier trial.
    for (Trial& trial : trials) {
        const double area = double(trial.width) * trial.height;
        if (area > smallest * 1.02) continue;
        if (best.placements.empty() || std::abs(trial.width - trial.height) < std::abs(best.width - best.height)) best = std::move(trial);
    }
    if (!found) {
        result.error = "the sprites do not fit in a " + std::to_string(maxSize) + "x" + std::to_string(maxSize) +
                       " sheet";
        return result;
    }
    result.ok = true;
    result.width = best.width;
    result.height = best.height;
    result.placements = std::move(best.placements);
    return result;
}

// Expects non-empty sprites of the sizes that were packed, since the row copy below does not check
// the sheet's width.
Image ComposeSheet(const PackResult& packing, const std::vector<const Image*>& sprites, int padding) {
    Image sheet(packing.width, packing.height);
    for (size_t i = 0; i < sprites.size() && i < packing.placements.size(); ++i) {
        const Image& sprite = *sprites[i];
        const Placement at = packing.placements[i];
        // Rows outside the sprite repeat its nearest row. With padding 2 and height 10, y runs
        // from -2 to 11: -2 and -1 read row 0, 10 and 11 read row 9. Extruding those rows sideways
        // fills the corners.
        for (int y = -padding; y < sprite.height + padding; ++y) {
            const int sy = std::clamp(y, 0, sprite.height - 1);
            const int ty = at.y + y;
            if (ty < 0 || ty >= sheet.height) continue;
            // The row itself, then its ends extruded left and right.
            std::memcpy(sheet.Pixel(at.x, ty), sprite.Pixel(0, sy), static_cast<size_t>(sprite.width) * 4);
            for (int x = 1; x <= padding; ++x) {
                if (at.x - x >= 0) std::memcpy(sheet.Pixel(at.x - x, ty), sprite.Pixel(0, sy), 4);
                if (at.x + sprite.width - 1 + x < sheet.width) {
                    std::memcpy(sheet.Pixel(at.x + sprite.width - 1 + x, ty), sprite.Pixel(sprite.width - 1, sy), 4);
                }
            }
        }
    }
    return sheet;
}

}  // namespace artpack
