/*
 * Opens font files through SDL_ttf at the pixel sizes asked for, measures text with them and
 * renders lines into textures held in one process-wide cache. RenderText stamps the line it
 * returns with the current frame number; EndTextFrame advances that number and from time to time
 * drops lines whose stamp is too old. The cache identifies a font by its address, so a font being
 * destroyed must first remove its own entries. The faces belong to their Font, and the textures
 * belong to the cache.
 */
#include "engine/render/Text.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <unordered_map>

#include "engine/base/Log.h"

namespace engine {
namespace {

constexpr int kMinSize = 1;
constexpr int kMaxSize = 512;
// Rendered frames a text texture survives without being drawn.
constexpr unsigned long long kKeepFrames = 180;

// Starts SDL_ttf on first need. A failure is not remembered, so the next call tries again.
bool EnsureTtf() {
    if (TTF_WasInit() > 0) return true;
    if (TTF_Init() != 0) {
        Log::Error(std::string("Text cannot be drawn: ") + TTF_GetError());
        return false;
    }
    return true;
}

struct TextKey {
    const Font* font;
    int size;
    bool bold;
    std::string text;
    bool operator==(const TextKey& o) const {
        return font == o.font && size == o.size && bold == o.bold && text == o.text;
    }
};
// The same key without ownership of the text, so that finding a cached line does not build a
// string.
struct TextKeyView {
    const Font* font;
    int size;
    bool bold;
    std::string_view text;
};
// Lookup by TextKeyView works only if both key types hash alike, so both go through Mix. The
// is_transparent mark is needed here and in TextKeyEq for find to accept the view.
struct TextKeyHash {
    using is_transparent = void;
    std::size_t operator()(const TextKey& k) const { return Mix(k.font, k.size, k.bold, k.text); }
    std::size_t operator()(const TextKeyView& k) const { return Mix(k.font, k.size, k.bold, k.text); }
    static std::size_t Mix(const Font* f, int size, bool bold, std::string_view text) {
        std::size_t h = std::hash<std::string_view>()(text);
        h ^= std::hash<const void*>()(f) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        // Size and weight share one number without clashing: 48 regular gives 96, 48 bold gives
        // 97, 49 regular gives 98.
        h ^= static_cast<std::size_t>(size * 2 + (bold ? 1 : 0)) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        return h;
    }
};
struct TextKeyEq {
    using is_transparent = void;
    static TextKeyView V(const TextKey& k) { return {k.font, k.size, k.bold, k.text}; }
    static const TextKeyView& V(const TextKeyView& k) { return k; }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
        const TextKeyView x = V(a), y = V(b);
        return x.font == y.font && x.size == y.size && x.bold == y.bold && x.text == y.text;
    }
};
// A null texture records a line that could not be rendered. lastUsed is the value of Cache::frame
// when the line was last asked for.
struct Entry {
    std::unique_ptr<Texture> texture;
    int width = 0;
    int height = 0;
    unsigned long long lastUsed = 0;
};

struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

struct Cache {
    std::unordered_map<TextKey, Entry, TextKeyHash, TextKeyEq> entries;
    std::unordered_map<std::string, const Font*, StringHash, std::equal_to<>> fonts;
    unsigned long long frame = 0;
};

// Never destroyed: fonts held by the resource store may go away after it at exit.
Cache& C() {
    static Cache* c = new Cache;
    return *c;
}

// Fonts that go away take their cached lines with them.
void ForgetFont(const Font* f) {
    // A later font may be allocated at the same address and would otherwise be handed this one's
    // lines.
    std::erase_if(C().entries, [f](const auto& e) { return e.first.font == f; });
    std::erase_if(C().fonts, [f](const auto& e) { return e.second == f; });
}

}  // namespace

Font::Font(std::filesystem::path file, std::filesystem::path boldFile) : file_(std::move(file)), boldFile_(std::move(boldFile)) {}

Font::~Font() {
    ForgetFont(this);
    // Faces may be closed only while SDL_ttf is still running; at exit it may have been shut down
    // before the font goes.
    if (TTF_WasInit() > 0) {
        for (auto& [key, face] : faces_) TTF_CloseFont(face);
    }
}

std::unique_ptr<Font> Font::LoadResource(const std::filesystem::path& root, std::string_view path) {
    std::filesystem::path file = root / (std::string(path) + ".ttf");
    if (!std::filesystem::is_regular_file(file)) return nullptr;
    if (!EnsureTtf()) return nullptr;
    // Opening once tells a broken file from a good one now rather than at the first draw.
    TTF_Font* probe = TTF_OpenFont(file.string().c_str(), 16);
    if (!probe) {
        Log::Error("Font " + file.string() + " cannot be read: " + TTF_GetError());
        return nullptr;
    }
    TTF_CloseFont(probe);
    std::filesystem::path bold = root / (std::string(path) + "-Bold.ttf");
    // The empty path is what tells Face to embolden the regular file.
    if (!std::filesystem::is_regular_file(bold)) bold.clear();
    return std::unique_ptr<Font>(new Font(std::move(file), std::move(bold)));
}

// Opens a face on first use and keeps it until the font is destroyed, so callers must not close
// it. The size is clamped before the lookup: 600 and 512 share one face.
TTF_Font* Font::Face(int pixelSize, bool bold) const {
    pixelSize = std::clamp(pixelSize, kMinSize, kMaxSize);
    const auto key = std::make_pair(pixelSize, bold);
    if (auto it = faces_.find(key); it != faces_.end()) return it->second;
    if (!EnsureTtf()) return nullptr;
    const bool ownBold = bold && !boldFile_.empty();
    TTF_Font* face = TTF_OpenFont((ownBold ? boldFile_ : file_).string().c_str(), pixelSize);
    if (!face) {
        Log::Error("Font " + file_.string() + " cannot be opened at size " + std::to_string(pixelSize) + ": " +
                   TTF_GetError());
    } else if (bold && !ownBold) {
        // The style stays on this face alone, because regular and bold at one size are separate
        // entries in faces_.
        TTF_SetFontStyle(face, TTF_STYLE_BOLD);
    }
    // A null face is stored as well, so a size that cannot be opened is tried and logged once.
    faces_[key] = face;
    return face;
}

int Font::lineHeight(int pixelSize) const {
    TTF_Font* f = Face(pixelSize, false);
    return f ? TTF_FontLineSkip(f) : 0;
}

int Font::ascent(int pixelSize) const {
    TTF_Font* f = Face(pixelSize, false);
    return f ? TTF_FontAscent(f) : 0;
}

int Font::descent(int pixelSize) const {
    TTF_Font* f = Face(pixelSize, false);
    return f ? TTF_FontDescent(f) : 0;
}

Vec2 Font::Measure(std::string_view utf8, int pixelSize, bool bold) const {
    TTF_Font* f = Face(pixelSize, bold);
    // Empty text still has the height of a line, so a layout does not collapse around it; without
    // a face both are 0.
    if (!f || utf8.empty()) return {0, f ? TTF_FontHeight(f) : 0};
    int w = 0, h = 0;
    // SDL_ttf needs a terminating zero, which a string_view does not promise.
    const std::string text(utf8);
    if (TTF_SizeUTF8(f, text.c_str(), &w, &h) != 0) return {0, 0};
    return {static_cast<float>(w), static_cast<float>(h)};
}

// Returns the cached texture or renders the line on a miss. The pointer is borrowed: it lasts
// until EndTextFrame drops the line or the font is destroyed, so fetch it again each frame rather
// than store it.
TextImage RenderText(const Font& font, std::string_view utf8, int pixelSize, bool bold) {
    if (utf8.empty()) return {};
    // Clamped as in Face, so that sizes giving the same face also share one cached line.
    pixelSize = std::clamp(pixelSize, kMinSize, kMaxSize);
    Cache& c = C();
    if (auto it = c.entries.find(TextKeyView{&font, pixelSize, bold, utf8}); it != c.entries.end()) {
        it->second.lastUsed = c.frame;
        return {it->second.texture.get(), it->second.width, it->second.height};
    }
    Entry e;
    e.lastUsed = c.frame;
    if (TTF_Font* face = font.Face(pixelSize, bold)) {
        const std::string text(utf8);
        const SDL_Color white{255, 255, 255, 255};
        // Adopt takes over the surface and passes a failed render on as a null texture, leaving
        // width and height 0.
        e.texture = Texture::Adopt(TTF_RenderUTF8_Blended(face, text.c_str(), white));
        if (e.texture) {
            e.width = e.texture->width();
            e.height = e.texture->height();
        }
    }
    // Failures are cached too, so a bad string is not retried every frame.
    auto [it, inserted] = c.entries.emplace(TextKey{&font, pixelSize, bold, std::string(utf8)}, std::move(e));
    return {it->second.texture.get(), it->second.width, it->second.height};
}

namespace render_detail {

void EndTextFrame() {
    Cache& c = C();
    ++c.frame;
    if (c.frame % 30 != 0) return;
    // With a sweep each 30 frames, a line goes 181 to 210 frames after its last use: one stamped 0
    // is kept at frame 180, where the difference is exactly 180, and dropped at 210.
    std::erase_if(c.entries, [&](const auto& e) { return c.frame - e.second.lastUsed > kKeepFrames; });
}

std::size_t CachedTextCount() { return C().entries.size(); }

const Font* FontByPath(std::string_view path) {
    Cache& c = C();
    // A pointer found here is still alive, since ForgetFont removes a font's paths when it is
    // destroyed.
    if (auto it = c.fonts.find(path); it != c.fonts.end()) return it->second;
    // The store reports a missing font once and remembers it; only found fonts are kept here.
    const Font* f = Resources::Load<Font>(path);
    if (f) c.fonts.emplace(std::string(path), f);
    return f;
}

}  // namespace render_detail

}  // namespace engine
