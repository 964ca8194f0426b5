#pragma once
// Widths and heights of text, for laying out text fields. Fonts are resource paths without the
// extension ("Fonts/DejaVuSans"); a bold run uses the "-Bold" file next to it when there is one.
// The default metrics are the renderer's fonts, so text is laid out with the faces it is drawn
// with; a font that cannot be read falls back to an estimate (with one warning) rather than failing.
#include <string_view>

namespace engine {

class Context;

class FontMetrics {
public:
    virtual ~FontMetrics() = default;
    // Sizes are in the caller's units (canvas units): the font's em size.
    virtual float Width(std::string_view font, bool bold, float size, std::string_view utf8) = 0;
    virtual float LineHeight(std::string_view font, bool bold, float size) = 0;
    virtual float Ascent(std::string_view font, bool bold, float size) = 0;

    // The metrics the text fields of the application in use lay out with; `metrics` replaces them
    // for that application (nullptr restores the default). Outside every application: the default.
    static FontMetrics& Current();
    static void SetCurrent(FontMetrics* metrics);
    // Those of one application: what its text fields ask.
    static FontMetrics& Of(const Context& context);
};

}  // namespace engine
