#pragma once
// Text drawing on SDL2_ttf: fonts by resource path and lines of text rendered to cached textures.
// The interface toolkit lays text out with Measure and the metrics, and either submits TextDraw
// items (RenderQueue.h) or draws the textures from RenderText itself.
//
//   const Font* font = Resources::Load<Font>("Fonts/DejaVuSans");  // <assets>/Fonts/DejaVuSans.ttf
//   Vec2 size = font->Measure("Score: 120", 48);
//   TextImage img = RenderText(*font, "Score: 120", 48);  // white on clear; tint when drawing
//
// Text textures are kept while they are drawn; one not drawn for a few seconds of rendered frames
// is released, so a counter that changes every frame does not pile up textures.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/Resources.h"
#include "engine/base/Math.h"
#include "engine/render/Texture.h"

typedef struct _TTF_Font TTF_Font;

namespace engine {

class Font : public Resource {
public:
    ~Font() override;
    static std::unique_ptr<Font> LoadResource(const std::filesystem::path& root, std::string_view path);

    // In pixels at the given pixel size.
    int lineHeight(int pixelSize) const;
    int ascent(int pixelSize) const;
    int descent(int pixelSize) const;  // negative: below the baseline
    Vec2 Measure(std::string_view utf8, int pixelSize, bool bold = false) const;

    // The face at that size (nullptr when the font cannot be opened at it). Bold prefers the
    // "<path>-Bold" file next to the font and otherwise emboldens this face.
    TTF_Font* Face(int pixelSize, bool bold) const;

private:
    explicit Font(std::filesystem::path file, std::filesystem::path boldFile);
    std::filesystem::path file_;
    std::filesystem::path boldFile_;  // empty: synthesised bold
    mutable std::map<std::pair<int, bool>, TTF_Font*> faces_;
};

struct TextImage {
    const Texture* texture = nullptr;  // nullptr for empty text or an unusable font
    int width = 0;
    int height = 0;
};

TextImage RenderText(const Font& font, std::string_view utf8, int pixelSize, bool bold = false);

namespace render_detail {
// The font at a resource path, looked up without building strings once it is known.
const Font* FontByPath(std::string_view path);
// Called by the render system after each drawn frame: releases text textures not used lately.
void EndTextFrame();
std::size_t CachedTextCount();
}  // namespace render_detail

}  // namespace engine
