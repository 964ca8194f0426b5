/*
 * Breaks text into lines in one pass and positions it in a second. The first pass cuts the runs
 * into word fragments, holds them until the word's full width is known and then places them
 * relative to the line's start, while each line collects its largest ascent and height. The second
 * pass needs those finished lines: it adds the alignment offset to each fragment and sets its top
 * from the shared baseline.
 */
#include "engine/ui/TextLayout.h"

#include <algorithm>

namespace engine {
namespace {

}  // namespace

void LayoutText(std::string_view plain, const std::vector<TextRun>& runs, const TextLayoutSettings& s, FontMetrics& m,
                TextLayoutResult& out) {
    out.segments.clear();
    out.lines = 0;
    out.width = 0;
    out.height = 0;
    // Without runs there is no size to measure an empty line with, so the result is zero lines.
    if (runs.empty()) return;
    const float maxWidth = s.rect.width();

    using Line = TextLayoutResult::Line;
    std::vector<Line>& lines = out.lineScratch;
    lines.clear();
    lines.push_back({0, 0, 0});
    float x = 0;           // pen position on the current line
    float pendingSpace = 0;
    bool lineHasWord = false;
    const float baseSize = runs.front().size;

    // Line spacing scales the height but not the ascent, so extra spacing opens up below the
    // baseline and the first line stays at the top.
    auto noteStyle = [&](const TextRun& r) {
        Line& l = lines.back();
        l.ascent = std::max(l.ascent, m.Ascent(s.font, r.bold, r.size));
        l.height = std::max(l.height, m.LineHeight(s.font, r.bold, r.size) * s.lineSpacing);
    };
    auto newLine = [&]() {
        Line& l = lines.back();
        // A line that met no style still needs a height; it takes that of the first run's size in
        // the regular face.
        if (l.height == 0) {
            l.ascent = m.Ascent(s.font, false, baseSize);
            l.height = m.LineHeight(s.font, false, baseSize) * s.lineSpacing;
        }
        lines.push_back({0, 0, 0});
        x = 0;
        pendingSpace = 0;
        lineHasWord = false;
    };

    // A word may cross runs; its fragments are placed together once its width is known.
    std::size_t wordFirst = out.segments.size();
    float wordWidth = 0;
    auto flushWord = [&]() {
        const std::size_t count = out.segments.size() - wordFirst;
        if (count == 0) return;
        // With a width of 100, a pen at 60, a space of 5 and a word of 40, the sum of 105 wraps
        // the word. Requiring a word on the line keeps an overlong word from leaving an empty line
        // before it. The small tolerance absorbs float rounding when the text fits exactly.
        if (s.wrap && lineHasWord && x + pendingSpace + wordWidth > maxWidth + 1e-3f) {
            // The word's fragments, already at the end of the list, start the next line.
            newLine();
        } else {
            x += pendingSpace;
        }
        // Spaces before a wrapped word are dropped, so the new line starts at its left edge.
        pendingSpace = 0;
        float pen = x;
        for (std::size_t i = wordFirst; i < out.segments.size(); ++i) {
            TextSegment& seg = out.segments[i];
            seg.x = pen;
            seg.line = static_cast<int>(lines.size()) - 1;
            pen += seg.width;
            noteStyle(runs[seg.run]);
        }
        x = pen;
        // Set only when a word is placed, which keeps trailing spaces out of centre and right
        // alignment.
        lines.back().width = x;
        lineHasWord = true;
        wordFirst = out.segments.size();
        wordWidth = 0;
    };

    for (std::size_t r = 0; r < runs.size(); ++r) {
        const TextRun& run = runs[r];
        std::size_t i = run.start;
        const std::size_t end = run.start + run.length;
        while (i < end) {
            const char c = plain[i];
            if (c == '\n') {
                flushWord();
                // A blank line takes the height of the run that holds its line break.
                if (!lineHasWord) noteStyle(run);
                newLine();
                ++i;
                continue;
            }
            if (c == ' ') {
                flushWord();
                std::size_t j = i;
                while (j < end && plain[j] == ' ') ++j;
                // Added up, because a row of spaces may continue in the next run.
                pendingSpace += m.Width(s.font, run.bold, run.size, plain.substr(i, j - i));
                if (!lineHasWord) noteStyle(run);
                i = j;
                continue;
            }
            std::size_t j = i;
            while (j < end && plain[j] != ' ' && plain[j] != '\n') ++j;
            TextSegment seg;
            seg.start = i;
            seg.length = j - i;
            seg.run = r;
            seg.width = m.Width(s.font, run.bold, run.size, plain.substr(i, j - i));
            wordWidth += seg.width;
            // The word is not flushed at the end of a run: in "ab" followed by a bold "cd", both
            // fragments wait and move together.
            out.segments.push_back(seg);
            i = j;
        }
    }
    // The last word has no space or line break after it to place it.
    flushWord();
    if (lines.back().height == 0) {
        lines.back().ascent = m.Ascent(s.font, false, baseSize);
        lines.back().height = m.LineHeight(s.font, false, baseSize) * s.lineSpacing;
    }

    float total = 0;
    for (const Line& l : lines) {
        total += l.height;
        out.width = std::max(out.width, l.width);
    }
    out.height = total;
    out.lines = static_cast<int>(lines.size());

    float top = s.rect.max.y;
    if (s.alignV == TextAlignV::Middle) top = s.rect.center().y + total * 0.5f;
    // The block is placed by its top edge and y grows upwards, so bottom alignment starts one
    // block height above the lower edge.
    if (s.alignV == TextAlignV::Bottom) top = s.rect.min.y + total;
    std::size_t segment = 0;
    for (std::size_t li = 0; li < lines.size(); ++li) {
        const Line& l = lines[li];
        float left = s.rect.min.x;
        if (s.alignH == TextAlignH::Center) left = s.rect.center().x - l.width * 0.5f;
        if (s.alignH == TextAlignH::Right) left = s.rect.max.x - l.width;
        const float baseline = top - l.ascent;
        // One cursor serves all lines because segments are stored in line order.
        for (; segment < out.segments.size() && out.segments[segment].line == static_cast<int>(li); ++segment) {
            TextSegment& seg = out.segments[segment];
            const TextRun& run = runs[seg.run];
            seg.x += left;
            // With a line top of 100 and a largest ascent of 30 the baseline is 70; a smaller run
            // with ascent 15 gets its top at 85.
            seg.top = baseline + m.Ascent(s.font, run.bold, run.size);
        }
        top -= l.height;
    }
}

}  // namespace engine
