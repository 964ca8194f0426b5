#pragma once
// Interface text: a string (with the rich-text subset when enabled), a font, a size in canvas
// units, a colour and an alignment inside its rectangle, wrapping at spaces. The text is parsed
// when it is set and laid out again only when it or the rectangle changes.
//
// Scene-file properties: "text", "font", "size", "alignment" ("topLeft", "top", "topRight", "left",
// "center", "right", "bottomLeft", "bottom", "bottomRight"), "richText", "wordWrap", "lineSpacing".
#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/Graphic.h"
#include "engine/ui/RichText.h"
#include "engine/ui/TextLayout.h"

namespace engine {

class TextField : public Graphic {
    ENGINE_COMPONENT(TextField)
public:
    static constexpr std::string_view kDefaultFont = "Fonts/DejaVuSans";

    const std::string& text() const { return text_; }
    void SetText(std::string_view text);

    const std::string& font() const { return font_; }
    void SetFont(std::string_view font);
    float fontSize() const { return fontSize_; }
    void SetFontSize(float size);
    TextAlignH alignH() const { return alignH_; }
    TextAlignV alignV() const { return alignV_; }
    void SetAlignment(TextAlignH h, TextAlignV v);
    bool richText() const { return richText_; }
    void SetRichText(bool on);
    bool wordWrap() const { return wrap_; }
    void SetWordWrap(bool on);
    float lineSpacing() const { return lineSpacing_; }
    void SetLineSpacing(float s);

    // Every field's size in the application in use is multiplied by this (1 by default): the
    // player's choice of larger text. Fields lay out again the next time they are drawn.
    static void SetSizeScale(float scale);
    static float sizeScale();

    // The text without its tags, and its styled runs.
    const std::string& plainText() const { return plain_; }
    const std::vector<TextRun>& runs() const { return runs_; }
    // Lays out now if needed (with the current font metrics).
    const TextLayoutResult& layout() const;
    // Width and height the text needs (the widest line, all lines).
    Vec2 preferredSize() const;

    void AppendDrawItems(const UiDrawContext& context) const override;
    void Load(const nlohmann::json& properties) override;
    void Dump(nlohmann::json& out) const override;

private:
    void Parse() const;
    // The size scale of the application the field is in.
    float ContextScale() const;

    std::string text_;
    std::string font_{kDefaultFont};
    float fontSize_ = 36;
    TextAlignH alignH_ = TextAlignH::Left;
    TextAlignV alignV_ = TextAlignV::Top;
    bool richText_ = true;
    bool wrap_ = true;
    float lineSpacing_ = 1;

    // Parsed again when the size scale changes, which may happen between two draws.
    mutable std::string plain_;
    mutable std::vector<TextRun> runs_;
    mutable float parsedScale_ = 1;
    mutable TextLayoutResult layout_;
    mutable bool layoutValid_ = false;
    mutable Rect layoutRect_{};
    mutable const FontMetrics* layoutMetrics_ = nullptr;
};

}  // namespace engine
