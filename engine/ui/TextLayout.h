#pragma once
// Lays out the plain text and runs of a text field in its rectangle: words wrap at spaces when the
// line would overflow (a word longer than the line stays whole), '\n' breaks lines, lines align
// left, centre or right and the block top, middle or bottom. Runs of different sizes share each
// line's baseline.
#include <cstddef>
#include <string_view>
#include <vector>

#include "engine/ui/FontMetrics.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichText.h"

namespace engine {

enum class TextAlignH { Left, Center, Right };
enum class TextAlignV { Top, Middle, Bottom };

struct TextSegment {
    std::size_t start = 0;  // in the plain text
    std::size_t length = 0;
    std::size_t run = 0;    // index of its run
    float x = 0;            // left edge, in the rectangle's space
    float top = 0;          // top edge (y grows upwards)
    float width = 0;
    int line = 0;
};

struct TextLayoutResult {
    std::vector<TextSegment> segments;
    int lines = 0;
    float width = 0;   // of the widest line
    float height = 0;  // of all lines

    // Working storage of the layout, kept for the next one.
    struct Line {
        float width;  // without trailing spaces
        float ascent;
        float height;
    };
    std::vector<Line> lineScratch;
};

struct TextLayoutSettings {
    std::string_view font;
    Rect rect;
    bool wrap = true;
    TextAlignH alignH = TextAlignH::Left;
    TextAlignV alignV = TextAlignV::Top;
    float lineSpacing = 1;  // times each line's height
};

// `out` is overwritten; its storage is reused.
void LayoutText(std::string_view plain, const std::vector<TextRun>& runs, const TextLayoutSettings& settings,
                FontMetrics& metrics, TextLayoutResult& out);

}  // namespace engine
