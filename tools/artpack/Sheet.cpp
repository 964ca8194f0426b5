/*
 * Turns a JSON sheet description into sheets with merged variables, packs rendered sprites into
 * one image, and converts the resulting index to and from JSON. ParseDescription comes first; its
 * sprite order is what ties each image handed to BuildSheet to its description, so both lists must
 * stay in step. BuildSheet crops each image to its ContentBox, lets the packer place and compose
 * the crops, and records the placements for WriteIndex. ReadIndex and SpritePixels go the other
 * way, from index text back to whole sprites. No state is kept between calls, and bad input is
 * reported through an error string.
 */
#include "tools/artpack/Sheet.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <deque>
#include <set>

namespace artpack {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Overlays the node's entries on whatever `into` already holds: a repeated key is replaced and the
// others stay, which is how the layering of variables works. Null counts as no variables. On
// failure the entries before the bad one have already been stored, so callers must give up on the
// map.
bool ReadVars(const json& node, const std::string& where, Vars& into, std::string& error) {
    if (node.is_null()) return true;
    if (!node.is_object()) {
        error = where + ": \"vars\" must be an object of strings";
        return false;
    }
    for (auto it = node.begin(); it != node.end(); ++it) {
        if (it.value().is_string()) {
            into[it.key()] = it.value().get<std::string>();
        } else if (it.value().is_number()) {
            // A number is kept as its JSON text, so 24 becomes "24" and 0.5 becomes "0.5", ready
            // to be pasted into a template or used in its arithmetic.
            into[it.key()] = it.value().dump();
        } else {
            error = where + ": variable \"" + it.key() + "\" must be a string or a number";
            return false;
        }
    }
    return true;
}

// Fills `sprite` field by field and stops at the first problem, so after false it may be half
// filled. `inherited` must already hold the merged description and variant variables.
bool ReadSprite(const json& node, const std::string& where, const Vars& inherited, SpriteDesc& sprite,
                std::string& error) {
    if (!node.is_object()) {
        error = where + ": each sprite must be an object";
        return false;
    }
    // On a const json, operator[] with a missing key is undefined, so `contains` has to come first
    // in each of these conditions. The name is read before the other fields because their messages
    // quote it.
    if (!node.contains("name") || !node["name"].is_string() || node["name"].get<std::string>().empty()) {
        error = where + ": sprite without a \"name\"";
        return false;
    }
    sprite.name = node["name"].get<std::string>();
    // The name becomes a file name (<name>.svg and <name>.png), and the contact command splits its
    // arguments at '@' and ','. The narrow character set keeps separators out: "Toggle_On" passes,
    // "a/b" and "a,b" do not.
    for (char c : sprite.name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '-';
        if (!plain) {
            error = where + ": sprite name \"" + sprite.name + "\" may only use letters, digits, '_' and '-'";
            return false;
        }
    }
    const std::string here = where + " sprite \"" + sprite.name + "\"";
    if (!node.contains("svg") || !node["svg"].is_string()) {
        error = here + ": missing \"svg\"";
        return false;
    }
    sprite.svg = node["svg"].get<std::string>();
    // The order sets the precedence: inherited values, then the built-in `name`, then the sprite's
    // own variables. A sprite that sets a variable called "name" changes what its template sees,
    // but not sprite.name.
    sprite.vars = inherited;
    sprite.vars["name"] = sprite.name;
    if (node.contains("vars") && !ReadVars(node["vars"], here, sprite.vars, error)) return false;
    // Without a pivot the default centre of 0.5, 0.5 stays. Whole numbers are accepted as well as
    // fractions.
    if (node.contains("pivot")) {
        const json& p = node["pivot"];
        if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number()) {
            error = here + ": \"pivot\" must be [x, y]";
            return false;
        }
        sprite.pivot = {p[0].get<double>(), p[1].get<double>()};
    }
    if (node.contains("border")) {
        const json& b = node["border"];
        if (!b.is_array() || b.size() != 4) {
            error = here + ": \"border\" must be [left, bottom, right, top]";
            return false;
        }
        // Collected in a local so that the optional is set only once all four values have passed.
        // Whether the border fits the sprite cannot be told here; BuildSheet checks that when it
        // has the image.
        std::array<int, 4> border{};
        for (size_t i = 0; i < 4; ++i) {
            if (!b[i].is_number_integer() || b[i].get<int>() < 0) {
                error = here + ": border values must be whole pixels, not negative";
                return false;
            }
            border[i] = b[i].get<int>();
        }
        sprite.border = border;
    }
    return true;
}

}  // namespace

// Produces one SheetDesc per variant, or a single one for a plain "sheet". A failure in a later
// variant can leave earlier ones in result.sheets, so callers must look at `ok` before using the
// list.
DescriptionResult ParseDescription(const std::string& jsonText, const std::string& origin) {
    DescriptionResult result;
    // The last argument turns parse exceptions off; malformed text then gives a discarded value,
    // which the next test catches.
    const json root = json::parse(jsonText, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        result.error = origin + ": not a JSON object";
        return result;
    }
    Vars shared;
    if (root.contains("vars") && !ReadVars(root["vars"], origin, shared, result.error)) return result;
    if (!root.contains("sprites") || !root["sprites"].is_array() || root["sprites"].empty()) {
        result.error = origin + ": needs a non-empty \"sprites\" list";
        return result;
    }

    // Both forms of description are reduced to a list of these, a plain sheet being a list of one,
    // so the loop that builds the sheets needs no special case.
    struct Variant {
        std::string path;
        Vars vars;
    };
    std::vector<Variant> variants;
    if (root.contains("variants")) {
        if (root.contains("sheet")) {
            result.error = origin + ": give either \"sheet\" or \"variants\", not both";
            return result;
        }
        const json& list = root["variants"];
        if (!list.is_array() || list.empty()) {
            result.error = origin + ": \"variants\" must be a non-empty list";
            return result;
        }
        for (const json& v : list) {
            if (!v.is_object() || !v.contains("sheet") || !v["sheet"].is_string()) {
                result.error = origin + ": each variant needs a \"sheet\" path";
                return result;
            }
            // Starts from a copy of the shared variables and lays the variant's over it: shared
            // {a: 1, b: 2} with variant {b: 3} gives {a: 1, b: 3}. The copy keeps one variant's
            // values from leaking into the next.
            Variant variant{v["sheet"].get<std::string>(), shared};
            if (v.contains("vars") && !ReadVars(v["vars"], origin + " variant " + variant.path, variant.vars,
                                                result.error)) {
                return result;
            }
            variants.push_back(std::move(variant));
        }
    } else {
        if (!root.contains("sheet") || !root["sheet"].is_string()) {
            result.error = origin + ": missing \"sheet\" (the resource path)";
            return result;
        }
        variants.push_back({root["sheet"].get<std::string>(), shared});
    }

    bool onDemand = false;
    if (root.contains("loadOnDemand")) {
        if (!root["loadOnDemand"].is_boolean()) {
            result.error = origin + ": \"loadOnDemand\" must be true or false";
            return result;
        }
        onDemand = root["loadOnDemand"].get<bool>();
    }
    // The path is later joined to the asset directory. An absolute path would replace that
    // directory in the join and ".." could climb out of it, so both are refused; the test is on
    // the text, so "a..b" is refused too. Two sheets with one path would overwrite each other's
    // files.
    std::set<std::string> paths;
    for (const Variant& variant : variants) {
        if (variant.path.empty() || variant.path.front() == '/' || variant.path.find("..") != std::string::npos) {
            result.error = origin + ": sheet path \"" + variant.path + "\" must be a relative resource path";
            return result;
        }
        if (!paths.insert(variant.path).second) {
            result.error = origin + ": sheet \"" + variant.path + "\" is listed twice";
            return result;
        }
        SheetDesc sheet;
        sheet.path = variant.path;
        sheet.loadOnDemand = onDemand;
        Vars inherited = variant.vars;
        // Set after the variant's variables, so it replaces a `sheet` variable from the
        // description or variant; a sprite's own variables can still override it.
        inherited["sheet"] = BaseName(variant.path);
        // A fresh set for each variant: names must be unique within a sheet, while every variant
        // repeats the same ones.
        std::set<std::string> names;
        // The sprite list is read again for each variant because the merged variables differ, even
        // though names and order come out the same.
        for (const json& node : root["sprites"]) {
            SpriteDesc sprite;
            if (!ReadSprite(node, origin, inherited, sprite, result.error)) return result;
            if (!names.insert(sprite.name).second) {
                result.error = origin + ": sprite name \"" + sprite.name + "\" is used twice";
                return result;
            }
            sheet.sprites.push_back(std::move(sprite));
        }
        result.sheets.push_back(std::move(sheet));
    }
    result.ok = true;
    return result;
}

// Uses ordered_json so that keys appear in the order they are assigned here instead of sorted by
// name. Optional fields are left out when unset, and ReadIndex then falls back to the defaults.
std::string WriteIndex(const SheetIndex& index) {
    ordered_json root;
    root["image"] = index.image;
    root["width"] = index.width;
    root["height"] = index.height;
    root["pixelsPerUnit"] = index.pixelsPerUnit;
    if (index.loadOnDemand) root["loadOnDemand"] = true;
    ordered_json sprites = ordered_json::array();
    for (const IndexedSprite& s : index.sprites) {
        ordered_json node;
        node["name"] = s.name;
        node["x"] = s.x;
        node["y"] = s.y;
        node["w"] = s.w;
        node["h"] = s.h;
        node["pivot"] = {s.pivot[0], s.pivot[1]};
        if (s.border) node["border"] = {(*s.border)[0], (*s.border)[1], (*s.border)[2], (*s.border)[3]};
        if (s.trim) node["trim"] = {(*s.trim)[0], (*s.trim)[1], (*s.trim)[2], (*s.trim)[3]};
        sprites.push_back(std::move(node));
    }
    root["sprites"] = std::move(sprites);
    return root.dump(1) + "\n";
}

// Builds into a local and moves it to `out` at the very end, so a failed read leaves the caller's
// index untouched. Unknown keys are ignored.
bool ReadIndex(const std::string& jsonText, SheetIndex& out, std::string& error) {
    const json root = json::parse(jsonText, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        error = "index is not a JSON object";
        return false;
    }
    // Stores one required integer, or sets the captured `error` and returns false. The test is on
    // the JSON type, so 12 passes but 12.0 does not.
    auto intField = [&](const json& node, const char* key, int& into) {
        if (!node.contains(key) || !node[key].is_number_integer()) {
            error = std::string("index field \"") + key + "\" missing or not a whole number";
            return false;
        }
        into = node[key].get<int>();
        return true;
    };
    SheetIndex index;
    if (!root.contains("image") || !root["image"].is_string()) {
        error = "index has no \"image\"";
        return false;
    }
    index.image = root["image"].get<std::string>();
    // The || chain stops at the first failure, so `error` names the first bad field.
    if (!intField(root, "width", index.width) || !intField(root, "height", index.height) ||
        !intField(root, "pixelsPerUnit", index.pixelsPerUnit)) {
        return false;
    }
    if (root.contains("loadOnDemand")) {
        if (!root["loadOnDemand"].is_boolean()) {
            error = "index field \"loadOnDemand\" is not true or false";
            return false;
        }
        index.loadOnDemand = root["loadOnDemand"].get<bool>();
    }
    if (!root.contains("sprites") || !root["sprites"].is_array()) {
        error = "index has no \"sprites\" list";
        return false;
    }
    for (const json& node : root["sprites"]) {
        IndexedSprite s;
        if (!node.is_object() || !node.contains("name") || !node["name"].is_string()) {
            error = "index sprite without a name";
            return false;
        }
        s.name = node["name"].get<std::string>();
        if (!intField(node, "x", s.x) || !intField(node, "y", s.y) || !intField(node, "w", s.w) ||
            !intField(node, "h", s.h)) {
            return false;
        }
        if (!node.contains("pivot") || !node["pivot"].is_array() || node["pivot"].size() != 2 ||
            !node["pivot"][0].is_number() || !node["pivot"][1].is_number()) {
            error = "index sprite \"" + s.name + "\" has no pivot";
            return false;
        }
        s.pivot = {node["pivot"][0].get<double>(), node["pivot"][1].get<double>()};
        if (node.contains("border")) {
            const json& b = node["border"];
            if (!b.is_array() || b.size() != 4 || !b[0].is_number_integer() || !b[1].is_number_integer() ||
                !b[2].is_number_integer() || !b[3].is_number_integer()) {
                error = "index sprite \"" + s.name + "\" has a malformed border";
                return false;
            }
            s.border = std::array<int, 4>{b[0].get<int>(), b[1].get<int>(), b[2].get<int>(), b[3].get<int>()};
        }
        if (node.contains("trim")) {
            const json& t = node["trim"];
            bool whole = t.is_array() && t.size() == 4;
            // `whole` in the loop condition keeps the elements from being touched when the value
            // is not a four-element array, and ends the loop at the first one that is not an
            // integer.
            for (size_t i = 0; whole && i < 4; ++i) whole = t[i].is_number_integer();
            if (!whole) {
                error = "index sprite \"" + s.name + "\" has a malformed trim";
                return false;
            }
            const std::array<int, 4> trim{t[0].get<int>(), t[1].get<int>(), t[2].get<int>(), t[3].get<int>()};
            // SpritePixels writes the kept part at this offset in a w x h image, so it has to lie
            // inside. For a sprite 64 wide, left 60 with width 4 reaches 64 and passes; width 5
            // reaches 65 and fails.
            if (trim[0] < 0 || trim[1] < 0 || trim[2] <= 0 || trim[3] <= 0 || trim[0] + trim[2] > s.w ||
                trim[1] + trim[3] > s.h) {
                error = "index sprite \"" + s.name + "\" has a trim outside the sprite";
                return false;
            }
            s.trim = trim;
        }
        index.sprites.push_back(std::move(s));
    }
    out = std::move(index);
    return true;
}

// Images and descriptions are matched by position, hence the count check first. `imageName` goes
// into the index as given.
BuiltSheet BuildSheet(const SheetDesc& sheet, const std::vector<Image>& sprites, const std::string& imageName) {
    BuiltSheet built;
    if (sprites.size() != sheet.sprites.size()) {
        built.error = sheet.path + ": " + std::to_string(sheet.sprites.size()) + " sprites described but " +
                      std::to_string(sprites.size()) + " images given";
        return built;
    }
    std::vector<Size> sizes;
    std::vector<const Image*> images;
    std::vector<std::array<int, 4>> boxes;
    std::deque<Image> trimmed;  // stays put while `images` points into it
    for (size_t i = 0; i < sprites.size(); ++i) {
        const SpriteDesc& d = sheet.sprites[i];
        if (d.border) {
            const auto& b = *d.border;
            // Borders are measured on the whole image, before trimming. At least one column and
            // one row must remain between them: for a width of 20, left 8 and right 11 leave one
            // column, while 8 and 12 leave none and fail.
            if (b[0] + b[2] >= sprites[i].width || b[1] + b[3] >= sprites[i].height) {
                built.error = sheet.path + " sprite \"" + d.name + "\": border leaves no centre in its " +
                              std::to_string(sprites[i].width) + "x" + std::to_string(sprites[i].height) +
                              " image";
                return built;
            }
        }
        // Only the part with any alpha is packed; the margins cost memory and draw nothing.
        boxes.push_back(ContentBox(sprites[i]));
        // This reference lasts only until the next push_back into `boxes`, which comes in the next
        // turn of the loop.
        const std::array<int, 4>& box = boxes.back();
        // A box as large as the image must start at 0, 0, so comparing the sizes is enough. Such
        // an image is used in place, without a copy.
        if (box[2] == sprites[i].width && box[3] == sprites[i].height) {
            images.push_back(&sprites[i]);
        } else {
            Image& part = trimmed.emplace_back(box[2], box[3]);
            // Copied row by row because the crop's rows can be shorter than the source's; each
            // pixel takes four bytes.
            for (int y = 0; y < box[3]; ++y)
                std::memcpy(part.Pixel(0, y), sprites[i].Pixel(box[0], box[1] + y), static_cast<size_t>(box[2]) * 4);
            images.push_back(&part);
        }
        sizes.push_back({box[2], box[3]});
    }
    // The packer sees only the cropped sizes, in sprite order, so placements[i] belongs to
    // sprites[i].
    PackResult packing = PackShelves(sizes, kPadding, kMaxSheetSize);
    if (!packing.ok) {
        // Name the sprite instead of its index where the packer could.
        built.error = sheet.path + ": " + packing.error;
        return built;
    }
    // Needs the same padding the packer was given, since it fills the space reserved around each
    // sprite.
    built.image = ComposeSheet(packing, images, kPadding);
    built.index.image = imageName;
    built.index.width = packing.width;
    built.index.height = packing.height;
    built.index.loadOnDemand = sheet.loadOnDemand;
    for (size_t i = 0; i < sprites.size(); ++i) {
        const SpriteDesc& d = sheet.sprites[i];
        IndexedSprite& s = built.index.sprites.emplace_back();
        // x and y locate the crop in the sheet, but w and h are those of the whole image, so pivot
        // and border keep their meaning after trimming.
        s = {d.name, packing.placements[i].x, packing.placements[i].y, sprites[i].width, sprites[i].height, d.pivot, d.border,
             std::nullopt};
        if (boxes[i][2] != sprites[i].width || boxes[i][3] != sprites[i].height) s.trim = boxes[i];
    }
    built.ok = true;
    return built;
}

// Begins with an inside-out box (left at the width, right at 0) that the first visible pixel turns
// the right way round. x1 and y1 are exclusive, one past the last visible pixel.
std::array<int, 4> ContentBox(const Image& image) {
    int x0 = image.width, y0 = image.height, x1 = 0, y1 = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (image.Pixel(x, y)[3] == 0) continue;
            x0 = std::min(x0, x), x1 = std::max(x1, x + 1);
            y0 = std::min(y0, y), y1 = std::max(y1, y + 1);
        }
    }
    // Still inside out means nothing was visible: the top-left pixel is kept. An image without
    // pixels gives a zero size here, which the packer refuses as empty.
    if (x0 >= x1) return {0, 0, std::min(1, image.width), std::min(1, image.height)};
    // With a width of 32 and alpha in columns 10 to 19, x0 = 10 and x1 = 20 grow to 9 and 21,
    // giving left 9 and width 12. At the image's border the clamp leaves no extra pixel.
    x0 = std::max(0, x0 - 1), y0 = std::max(0, y0 - 1);
    x1 = std::min(image.width, x1 + 1), y1 = std::min(image.height, y1 + 1);
    return {x0, y0, x1 - x0, y1 - y0};
}

Image SpritePixels(const Image& sheet, const IndexedSprite& sprite) {
    Image out(sprite.w, sprite.h);
    const int left = sprite.trim ? (*sprite.trim)[0] : 0, top = sprite.trim ? (*sprite.trim)[1] : 0;
    // The copy is cut off at the sheet's right and bottom edges: a part 16 wide at x = 90 in a
    // sheet 100 wide yields 10 columns.
    const int w = std::min(sprite.packedWidth(), sheet.width - sprite.x), h = std::min(sprite.packedHeight(), sheet.height - sprite.y);
    for (int y = 0; y < h; ++y) {
        // Must come before the memcpy: a negative w cast to size_t would become an enormous
        // length. In these cases nothing is copied.
        if (w <= 0 || sprite.x < 0 || sprite.y < 0) break;
        std::memcpy(out.Pixel(left, top + y), sheet.Pixel(sprite.x, sprite.y + y), static_cast<size_t>(w) * 4);
    }
    return out;
}

std::string BaseName(const std::string& resourcePath) {
    // Without a slash the whole path is the name; a path ending in a slash gives an empty one.
    const size_t slash = resourcePath.find_last_of('/');
    return slash == std::string::npos ? resourcePath : resourcePath.substr(slash + 1);
}

}  // namespace artpack
