/*
 * Turns a JSON index and the image beside it into a sheet of sprites. Loading a sheet reads the
 * index into plain definitions, gets the texture, checks the definitions against its size and only
 * then builds the sheet, which owns both texture and sprites. Sprites point back to their sheet
 * and reach the texture through it, so a sheet must outlive them. Loading a single sprite goes
 * through a sheet load and copies the sheet's first entry.
 */
#include "engine/render/Sprite.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/JsonFile.h"
#include "engine/core/Runtime.h"
#include "engine/base/Log.h"

namespace engine {

// Without a trim, the content rectangle equals the whole one, so content_ can be read either way
// and trimmed_ tells the cases apart. A pixelsPerUnit that is zero, negative or NaN becomes 100.
Sprite::Sprite(const SpriteSheet& sheet, int index, const SpriteDef& def, float pixelsPerUnit)
    : sheet_(&sheet),
      index_(index),
      name_(def.name),
      rect_(def.rect),
      content_(def.content.value_or(def.rect)),
      trimmed_(def.content.has_value()),
      pivot_(def.pivot),
      pixelsPerUnit_(pixelsPerUnit > 0 ? pixelsPerUnit : 100),
      border_(def.border) {}

const Texture& Sprite::texture() const { return sheet_->texture(); }

// The result is a new object, but it refers to the sheet that Resources returned, not to a copy. A
// missing or empty sheet gives null.
std::unique_ptr<Sprite> Sprite::LoadResource(const std::filesystem::path&, std::string_view path) {
    const SpriteSheet* sheet = Resources::Load<SpriteSheet>(path);
    if (!sheet || sheet->size() == 0) return nullptr;
    const Sprite& first = *sheet->at(0);
    SpriteDef def{first.name(), first.rect(), first.pivot(), std::nullopt, std::nullopt};
    // Copied only when trimmed: setting content on an untrimmed sprite would mark the copy as
    // trimmed.
    if (first.trimmed()) def.content = first.content();
    if (first.hasBorder()) def.border = first.border();
    return std::make_unique<Sprite>(*sheet, 0, def, first.pixelsPerUnit());
}

// Takes over the texture, and gives null without one. Rectangles are used as they come;
// LoadResource checks them beforehand. An empty list makes a sheet with no sprites.
std::unique_ptr<SpriteSheet> SpriteSheet::Create(std::unique_ptr<Texture> texture, const std::vector<SpriteDef>& sprites,
                                                 float pixelsPerUnit) {
    if (!texture) return nullptr;
    std::unique_ptr<SpriteSheet> sheet(new SpriteSheet());
    sheet->texture_ = std::move(texture);
    sheet->pixelsPerUnit_ = pixelsPerUnit > 0 ? pixelsPerUnit : 100;
    // Each sprite stores the sheet's address and its place in the list. Both sheet and sprites
    // live on the heap, so pointers to them hold while the vector grows or the owner moves.
    for (std::size_t i = 0; i < sprites.size(); ++i)
        sheet->sprites_.push_back(std::make_unique<Sprite>(*sheet, static_cast<int>(i), sprites[i], sheet->pixelsPerUnit_));
    return sheet;
}

// Searches in index order, so of two sprites sharing a name the first is found. Names are not
// checked for duplicates on loading.
const Sprite* SpriteSheet::Find(std::string_view name) const {
    for (const auto& s : sprites_) {
        if (s->name() == name) return s.get();
    }
    return nullptr;
}

namespace {

// Stops at the first problem, leaving its message in `error`; `out` may then hold the sprites read
// so far. Optional fields that are absent leave the caller's defaults as they are.
bool ReadIndex(const nlohmann::json& doc, std::string& image, float& ppu, int& width, int& height, bool& onDemand,
               std::vector<SpriteDef>& out, std::string& error) {
    if (!doc.is_object()) return error = "not a JSON object", false;
    if (auto d = doc.find("loadOnDemand"); d != doc.end()) {
        if (!d->is_boolean()) return error = "\"loadOnDemand\" must be true or false", false;
        onDemand = d->get<bool>();
    }
    // A field of the wrong kind is an invalid index, not an exception out of the loader.
    if (auto i = doc.find("image"); i != doc.end()) {
        if (!i->is_string()) return error = "\"image\" must be a file name", false;
        image = i->get<std::string>();
    }
    if (auto p = doc.find("pixelsPerUnit"); p != doc.end()) {
        if (!p->is_number()) return error = "pixelsPerUnit must be a number", false;
        ppu = p->get<float>();
    }
    for (auto [key, into] : {std::pair<const char*, int*>{"width", &width}, {"height", &height}}) {
        if (auto v = doc.find(key); v != doc.end()) {
            if (!v->is_number_integer()) return error = std::string("\"") + key + "\" must be a whole number", false;
            *into = v->get<int>();
        }
    }
    // The negated test turns down NaN too, which `ppu <= 0` would let through.
    if (!(ppu > 0)) return error = "pixelsPerUnit must be above 0", false;
    auto list = doc.find("sprites");
    if (list == doc.end() || !list->is_array()) return error = "no \"sprites\" list", false;
    for (const auto& s : *list) {
        SpriteDef d;
        if (!s.is_object() || !s.contains("name") || !s["name"].is_string()) return error = "a sprite without a name", false;
        d.name = s["name"].get<std::string>();
        for (const char* k : {"x", "y", "w", "h"}) {
            if (!s.contains(k) || !s[k].is_number()) return error = "sprite \"" + d.name + "\" lacks \"" + k + "\"", false;
        }
        d.rect = {s["x"].get<float>(), s["y"].get<float>(), s["w"].get<float>(), s["h"].get<float>()};
        if (d.rect.w <= 0 || d.rect.h <= 0 || d.rect.x < 0 || d.rect.y < 0)
            return error = "sprite \"" + d.name + "\" has an empty or negative rectangle", false;
        if (auto t = s.find("trim"); t != s.end()) {
            bool whole = t->is_array() && t->size() == 4;
            // `whole` is part of the loop condition, so a list of the wrong kind or length is
            // never indexed.
            for (std::size_t i = 0; whole && i < 4; ++i) whole = (*t)[i].is_number_integer();
            if (!whole) return error = "sprite \"" + d.name + "\": trim must be [left, top, width, height] in whole pixels", false;
            const float l = (*t)[0].get<float>(), top = (*t)[1].get<float>(), w = (*t)[2].get<float>(), h = (*t)[3].get<float>();
            if (l < 0 || top < 0 || w <= 0 || h <= 0 || l + w > d.rect.w || top + h > d.rect.h)
                return error = "sprite \"" + d.name + "\": the trim lies outside the sprite", false;
            // x, y name the packed pixels; the whole sprite starts the trim's margins before them.
            d.content = PixelRect{d.rect.x, d.rect.y, w, h};
            // With x 100, y 50, w 64, h 64 and trim [10, 4, 40, 50], the content is (100, 50, 40,
            // 50) and the whole sprite (90, 46, 64, 64). The origin may turn negative here, after
            // the check above.
            d.rect.x -= l;
            d.rect.y -= top;
        }
        if (auto p = s.find("pivot"); p != s.end()) {
            if (!p->is_array() || p->size() != 2 || !(*p)[0].is_number() || !(*p)[1].is_number())
                return error = "sprite \"" + d.name + "\": pivot must be [x, y]", false;
            d.pivot = {(*p)[0].get<float>(), (*p)[1].get<float>()};
        }
        if (auto b = s.find("border"); b != s.end()) {
            if (!b->is_array() || b->size() != 4) return error = "sprite \"" + d.name + "\": border must be [l, b, r, t]", false;
            std::array<int, 4> border{};
            for (std::size_t i = 0; i < 4; ++i) {
                if (!(*b)[i].is_number_integer() || (*b)[i].get<int>() < 0)
                    return error = "sprite \"" + d.name + "\": border values are whole pixels", false;
                border[i] = (*b)[i].get<int>();
            }
            d.border = border;
        }
        out.push_back(std::move(d));
    }
    return true;
}

}  // namespace

std::unique_ptr<SpriteSheet> SpriteSheet::LoadResource(const std::filesystem::path& root, std::string_view path) {
    const std::filesystem::path base = root / std::string(path);
    // Appending keeps any dot already in the name: "a.b" gives "a.b.json", where replacing the
    // extension would drop ".b".
    std::filesystem::path indexFile = base;
    indexFile += ".json";
    nlohmann::json doc;
    std::string why;
    const JsonFileStatus read = ReadJsonFile(indexFile, doc, why);
    // A missing index returns null without a message; one that exists but cannot be read is
    // reported to the runtime.
    if (read == JsonFileStatus::Missing) return nullptr;
    if (read != JsonFileStatus::Ok) {
        Runtime::FailCurrent("Sprite sheet index cannot be used: " + why);
        return nullptr;
    }
    std::string image, error;
    float ppu = 100;
    int width = 0, height = 0;
    bool onDemand = false;
    std::vector<SpriteDef> defs;
    if (doc.is_discarded() || !ReadIndex(doc, image, ppu, width, height, onDemand, defs, error)) {
        Log::Error("Sprite sheet index " + indexFile.string() + " is not valid: " +
                   (doc.is_discarded() ? std::string("not JSON") : error));
        return nullptr;
    }
    std::filesystem::path imageFile = base;
    imageFile += ".png";
    // The index may name its image; it lies next to the index. Only a plain file name is taken.
    if (!image.empty() && std::filesystem::path(image).filename() == std::filesystem::path(image))
        imageFile = base.parent_path() / image;
    // A sheet decoded on demand needs its size from the index; without one it is decoded now.
    onDemand = onDemand && width > 0 && height > 0;
    // With an error code passed in, a failing file query yields false instead of throwing.
    std::error_code ec;
    std::unique_ptr<Texture> texture = !onDemand                                    ? Texture::Load(imageFile)
                                       : std::filesystem::is_regular_file(imageFile, ec) ? Texture::OnDemand(imageFile, width, height)
                                                                                     : nullptr;
    if (!texture) {
        Log::Error("Sprite sheet image missing or unreadable: " + imageFile.string());
        return nullptr;
    }
    // Zero means the index gave no size. A mismatch only warns, as the bounds check below uses the
    // texture's own size.
    if ((width && width != texture->width()) || (height && height != texture->height()))
        Log::Warning("Sprite sheet " + std::string(path) + ": the image is not the size its index says");
    const float imageWidth = static_cast<float>(texture->width());
    const float imageHeight = static_cast<float>(texture->height());
    for (const SpriteDef& d : defs) {
        // The packed pixels must fit, not the whole sprite: in an image 256 wide, content at x 216
        // with width 40 ends at 256 and passes, though a 64 wide sprite with left margin 4 spans
        // 212 to 276. One sprite outside rejects the sheet.
        const PixelRect& held = d.content ? *d.content : d.rect;
        if (held.x + held.w > imageWidth || held.y + held.h > imageHeight) {
            Log::Error("Sprite sheet " + std::string(path) + ": sprite \"" + d.name + "\" lies outside the image");
            return nullptr;
        }
    }
    return Create(std::move(texture), defs, ppu);
}

}  // namespace engine
