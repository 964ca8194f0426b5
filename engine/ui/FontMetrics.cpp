/*
 * Measures text for layout with the renderer's own fonts. Each request is rounded to a whole pixel
 * size, measured there and scaled back to the exact size; a font that gives no usable measure
 * yields a proportional estimate instead. An application's context may carry its own metrics, and
 * otherwise all share one reader.
 */
#include "engine/ui/FontMetrics.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "engine/base/Context.h"
#include "engine/base/Log.h"
#include "engine/render/Text.h"

namespace engine {
namespace {

// Glyph sizes are read at whole pixel sizes and scaled to the size asked for.
constexpr int kMaxMeasureSize = 256;

// Counts every byte except UTF-8 continuation bytes (10xxxxxx), so a two-byte "é" counts once.
std::size_t CodePoints(std::string_view utf8) {
    std::size_t n = 0;
    for (unsigned char c : utf8) n += (c & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

// The renderer's fonts, so text is laid out with the faces it is drawn with.
class RenderFontMetrics final : public FontMetrics {
public:
    float Width(std::string_view font, bool bold, float size, std::string_view utf8) override {
        if (utf8.empty() || size <= 0) return 0;
        const int px = PixelSize(size);
        const Font* f = Find(font);
        const float w = f ? f->Measure(utf8, px, bold).x : 0;
        // The estimate grows with the character count: four characters at size 20 give 0.55 * 20 *
        // 4 = 44.
        if (w <= 0) return 0.55f * size * static_cast<float>(CodePoints(utf8));
        return w * size / static_cast<float>(px);
    }

    float LineHeight(std::string_view font, bool bold, float size) override {
        if (size <= 0) return 0;
        const int px = PixelSize(size);
        const Font* f = Find(font);
        const int h = f && f->Face(px, bold) ? f->lineHeight(px) : 0;
        return h > 0 ? static_cast<float>(h) * size / static_cast<float>(px) : 1.2f * size;
    }

    float Ascent(std::string_view font, bool bold, float size) override {
        if (size <= 0) return 0;
        const int px = PixelSize(size);
        const Font* f = Find(font);
        const int a = f && f->Face(px, bold) ? f->ascent(px) : 0;
        return a > 0 ? static_cast<float>(a) * size / static_cast<float>(px) : 0.93f * size;
    }

private:
    // The lower bound keeps the callers' division by the pixel size valid: 0.3 rounds to 0 but
    // becomes 1. Size 300 is measured at 256 and scaled by 300/256.
    static int PixelSize(float size) { return std::clamp(static_cast<int>(std::lround(size)), 1, kMaxMeasureSize); }

    const Font* Find(std::string_view font) {
        const Font* f = render_detail::FontByPath(font);
        // Remembering the name limits the warning to one per font, though layout asks again and
        // again.
        if (!f && warned_.find(font) == warned_.end()) {
            warned_.emplace(font);
            Log::Warning("Font \"" + std::string(font) + "\" could not be read; text sizes are estimated");
        }
        return f;
    }

    std::set<std::string, std::less<>> warned_;
};

}  // namespace

FontMetrics& FontMetrics::Of(const Context& context) {
    if (context.fontMetrics) return *context.fontMetrics;
    // The content's fonts are the same files for every application: one reader of them is enough.
    static RenderFontMetrics fonts;
    return fonts;
}

FontMetrics& FontMetrics::Current() {
    // An empty context has no metrics of its own, so Of falls through to the shared fonts.
    static const Context none;
    const Context* c = Context::Current();
    return Of(c ? *c : none);
}

void FontMetrics::SetCurrent(FontMetrics* metrics) {
    if (Context* c = Context::Current()) c->fontMetrics = metrics;
}

}  // namespace engine
