// flapstrike-artpack: turns the SVG art sources into the sprite sheets the engine loads.
//
//   flapstrike-artpack expand <description.json> <sheet#> <art-root> <svg-out-dir> <depfile>
//       Expands the templates of sheet number <sheet#> of the description (0 unless it has
//       variants) into one SVG per sprite, and writes a make-style dependency file naming every
//       template it read.
//   flapstrike-artpack pack <description.json> <sheet#> <png-dir> <asset-dir>
//       Packs <png-dir>/<sprite>.png into <asset-dir>/<sheet path>.png and .json.
//   flapstrike-artpack contact <out.png> <scale> <max-width> <index.json[@Name,Name]>...
//       Lays the sprites of built sheets (or only the named ones) out on one preview picture, all at
//       the same scale so their sizes compare as in the game.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/artpack/Image.h"
#include "tools/artpack/Packer.h"
#include "tools/artpack/Sheet.h"
#include "tools/artpack/Template.h"

namespace fs = std::filesystem;
using namespace artpack;

namespace {

// Reads in binary mode, so line endings arrive unchanged. An empty file counts as a success with
// empty text; false means it could not be opened or reading broke off.
bool ReadText(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    out = buffer.str();
    return static_cast<bool>(in) || in.eof();
}

// Writes through a temporary file so an interrupted build never leaves half a sheet behind.
bool WriteText(const fs::path& path, const std::string& text, std::string& error) {
    std::error_code ec;
    // The error code is not examined here: if the folder could not be made, opening the temporary
    // file in it fails and is reported below.
    fs::create_directories(path.parent_path(), ec);
    const fs::path temp = path.string() + ".tmp";
    {
        // The enclosing block closes the stream, and so flushes it, before the rename; otherwise
        // buffered text could still be missing when the file takes its final name.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) {
            error = "cannot write " + temp.string();
            return false;
        }
    }
    // An existing file at `path` is replaced by the rename.
    fs::rename(temp, path, ec);
    if (ec) {
        error = "cannot move " + temp.string() + " to " + path.string() + ": " + ec.message();
        return false;
    }
    return true;
}

// The whole description is parsed even though one sheet is wanted, so a mistake in any variant
// fails the call for all of them. `out` is assigned only on success.
bool LoadSheetDesc(const std::string& descPath, const std::string& number, SheetDesc& out, std::string& error) {
    std::string text;
    if (!ReadText(descPath, text)) {
        error = "cannot read " + descPath;
        return false;
    }
    DescriptionResult parsed = ParseDescription(text, descPath);
    if (!parsed.ok) {
        error = parsed.error;
        return false;
    }
    char* end = nullptr;
    const long n = std::strtol(number.c_str(), &end, 10);
    // strtol leaves `end` at the first character it could not use, so "1x" is refused. An empty
    // string would look like a clean 0, hence its own test. With three sheets, 0 to 2 are valid,
    // and a number too big for long is clamped and then fails the range check.
    if (number.empty() || *end != '\0' || n < 0 || n >= static_cast<long>(parsed.sheets.size())) {
        error = descPath + ": no sheet number " + number + " (it has " + std::to_string(parsed.sheets.size()) + ")";
        return false;
    }
    out = std::move(parsed.sheets[static_cast<size_t>(n)]);
    return true;
}

std::string DepfileEscape(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == ' ' || c == '#' || c == ':') out += '\\';
        if (c == '$') out += '$';
        out += c;
    }
    return out;
}

// Returns 2 for wrong usage, 1 for a failure and 0 when done. SVGs are written as the loop goes
// and the dependency file last, so a failure midway leaves the earlier SVGs but no new dependency
// file.
int Expand(const std::vector<std::string>& args) {
    if (args.size() != 5) {
        std::cerr << "usage: flapstrike-artpack expand <description.json> <sheet#> <art-root> <svg-out-dir> <depfile>\n";
        return 2;
    }
    const std::string& descPath = args[0];
    const fs::path root = args[2];
    const fs::path outDir = args[3];
    std::string error;
    SheetDesc sheet;
    if (!LoadSheetDesc(descPath, args[1], sheet, error)) {
        std::cerr << "artpack: " << error << "\n";
        return 1;
    }
    // Serves the files that templates include. It captures `root` by reference, which works
    // because the expander does not outlive this function.
    TemplateExpander expander([&](const std::string& rel) -> std::optional<std::string> {
        std::string text;
        if (!ReadText(root / rel, text)) return std::nullopt;
        return text;
    });
    std::vector<fs::path> outputs;
    std::vector<fs::path> inputs{fs::absolute(descPath)};
    for (const SpriteDesc& sprite : sheet.sprites) {
        std::string text;
        if (!ReadText(root / sprite.svg, text)) {
            std::cerr << "artpack: " << sheet.path << " sprite \"" << sprite.name << "\": cannot read "
                      << (root / sprite.svg).string() << "\n";
            return 1;
        }
        // A sprite's own template is read here and not through the expander, so FilesRead would
        // not list it; it has to be added by hand.
        inputs.push_back(fs::absolute(root / sprite.svg));
        ExpandResult expanded = expander.Expand(text, sprite.vars, sprite.svg);
        if (!expanded.ok) {
            std::cerr << "artpack: " << sheet.path << " sprite \"" << sprite.name << "\": " << expanded.error << "\n";
            return 1;
        }
        const fs::path out = outDir / (sprite.name + ".svg");
        if (!WriteText(out, expanded.text, error)) {
            std::cerr << "artpack: " << error << "\n";
            return 1;
        }
        outputs.push_back(fs::absolute(out));
    }
    // Taken after the loop because the set grows as each sprite is expanded.
    for (const std::string& rel : expander.FilesRead()) inputs.push_back(fs::absolute(root / rel));
    // Sprites often share templates, so the list can hold repeats. std::unique drops only
    // neighbouring ones, hence the sort, which also gives the file a stable order.
    std::sort(inputs.begin(), inputs.end());
    inputs.erase(std::unique(inputs.begin(), inputs.end()), inputs.end());
    std::string dep;
    // All outputs share one rule, so a change to any input makes every SVG of the sheet out of
    // date. Each input goes on its own line, joined by a trailing backslash.
    for (size_t i = 0; i < outputs.size(); ++i) dep += (i ? " " : "") + DepfileEscape(outputs[i].string());
    dep += ":";
    for (const fs::path& in : inputs) dep += " \\\n  " + DepfileEscape(in.string());
    dep += "\n";
    if (!WriteText(args[4], dep, error)) {
        std::cerr << "artpack: " << error << "\n";
        return 1;
    }
    return 0;
}

int Pack(const std::vector<std::string>& args) {
    if (args.size() != 4) {
        std::cerr << "usage: flapstrike-artpack pack <description.json> <sheet#> <png-dir> <asset-dir>\n";
        return 2;
    }
    std::string error;
    SheetDesc sheet;
    if (!LoadSheetDesc(args[0], args[1], sheet, error)) {
        std::cerr << "artpack: " << error << "\n";
        return 1;
    }
    // Filled in description order, as BuildSheet expects; images[i] comes from the PNG named after
    // sprites[i].
    std::vector<Image> images(sheet.sprites.size());
    for (size_t i = 0; i < sheet.sprites.size(); ++i) {
        const fs::path png = fs::path(args[2]) / (sheet.sprites[i].name + ".png");
        if (!LoadPng(png.string(), images[i], error)) {
            std::cerr << "artpack: " << sheet.path << ": " << error << "\n";
            return 1;
        }
    }
    const std::string base = BaseName(sheet.path);
    // The index stores just the file name, because Contact looks for the image in the index's own
    // folder.
    BuiltSheet built = BuildSheet(sheet, images, base + ".png");
    if (!built.ok) {
        std::cerr << "artpack: " << built.error << "\n";
        return 1;
    }
    const fs::path prefix = fs::path(args[3]) / sheet.path;
    std::error_code ec;
    fs::create_directories(prefix.parent_path(), ec);
    // The suffix is appended as text, so a dot within the sheet's name is not mistaken for an
    // extension.
    const std::string pngPath = prefix.string() + ".png";
    const std::string tempPng = prefix.string() + ".tmp.png";
    if (!SavePng(tempPng, built.image, error)) {
        std::cerr << "artpack: " << error << "\n";
        return 1;
    }
    fs::rename(tempPng, pngPath, ec);
    if (ec) {
        std::cerr << "artpack: cannot move " << tempPng << " to " << pngPath << ": " << ec.message() << "\n";
        return 1;
    }
    // The index goes last: a sheet whose index exists is complete.
    if (!WriteText(prefix.string() + ".json", WriteIndex(built.index), error)) {
        std::cerr << "artpack: " << error << "\n";
        return 1;
    }
    return 0;
}

// Works in two passes: first every wanted sprite is loaded and scaled, then the rows are laid out,
// since the picture's size must be known before it can be created.
int Contact(const std::vector<std::string>& args) {
    if (args.size() < 4) {
        std::cerr << "usage: flapstrike-artpack contact <out.png> <scale> <max-width> <index.json>...\n";
        return 2;
    }
    // atof and atoi give 0 for text that is not a number, which the range check then refuses. The
    // minimum width also keeps `maxWidth - 20` positive further down.
    const double scaleAll = std::atof(args[1].c_str());
    const int maxWidth = std::atoi(args[2].c_str());
    if (scaleAll <= 0 || scaleAll > 1 || maxWidth < 64) {
        std::cerr << "artpack: contact needs a scale in (0, 1] and a width of at least 64\n";
        return 2;
    }
    std::vector<Image> tiles;
    std::string error;
    for (size_t a = 3; a < args.size(); ++a) {
        std::string indexPath = args[a];
        std::vector<std::string> only;
        // "Settings.json@ToggleOn,ToggleOff" is split at the first '@' into the path and two
        // names. The names are copied out before the path is cut. Nothing after the '@' means all
        // sprites, and a name not in the index simply selects nothing.
        if (const size_t at = indexPath.find('@'); at != std::string::npos) {
            std::stringstream names(indexPath.substr(at + 1));
            for (std::string name; std::getline(names, name, ',');) only.push_back(name);
            indexPath.resize(at);
        }
        std::string text;
        SheetIndex index;
        // `error` is still empty when the file itself could not be read, which is how the message
        // below tells the two failures apart.
        if (!ReadText(indexPath, text) || !ReadIndex(text, index, error)) {
            std::cerr << "artpack: " << indexPath << ": " << (error.empty() ? "cannot read" : error) << "\n";
            return 1;
        }
        Image sheet;
        if (!LoadPng((fs::path(indexPath).parent_path() / index.image).string(), sheet, error)) {
            std::cerr << "artpack: " << error << "\n";
            return 1;
        }
        for (const IndexedSprite& s : index.sprites) {
            if (!only.empty() && std::find(only.begin(), only.end(), s.name) == only.end()) continue;
            Image sprite = SpritePixels(sheet, s);
            // Only a sprite wider than the whole picture is shrunk further.
            const double scale = std::min(scaleAll, double(maxWidth - 20) / s.w);
            // With a scale of 0.8, a width limit of 300 and a sprite 560 wide, 280 / 560 = 0.5
            // wins and the tile is 280 wide, filling a row exactly with a gap of 10 on each side.
            // Adding 0.5 rounds to the nearest pixel, and the minimum of 1 keeps thin sprites from
            // vanishing.
            tiles.push_back(scale < 1.0 ? Downscale(sprite, std::max(1, int(s.w * scale + 0.5)),
                                                    std::max(1, int(s.h * scale + 0.5)))
                                        : std::move(sprite));
        }
    }
    constexpr int gap = 10;
    std::vector<Size> sizes;
    for (const Image& t : tiles) sizes.push_back({t.width, t.height});
    // Rows in sheet order read better for review than a tight packing.
    int x = gap, y = gap, rowHeight = 0, width = 0;
    std::vector<Placement> at;
    for (const Size& s : sizes) {
        // `x > gap` means the row already holds a tile, so a new row is never started from an
        // empty one. With a limit of 100 and tiles 40 wide, the second starts at 60 and would need
        // 110, so it wraps.
        if (x + s.w + gap > maxWidth && x > gap) {
            x = gap;
            y += rowHeight + gap;
            rowHeight = 0;
        }
        at.push_back({x, y});
        x += s.w + gap;
        // x already includes the gap after the tile, so the widest row brings its own right
        // margin.
        width = std::max(width, x);
        rowHeight = std::max(rowHeight, s.h);
    }
    // y is the top of the last row, whose height has not been added yet.
    const int height = y + rowHeight + gap;
    Image out(width, height);
    // A flat, pale backdrop: light enough for dark outlines, dark enough to show white art.
    for (int py = 0; py < height; ++py) {
        for (int px = 0; px < width; ++px) {
            std::uint8_t* p = out.Pixel(px, py);
            p[0] = 200;
            p[1] = 214;
            p[2] = 230;
            p[3] = 255;
        }
    }
    for (size_t i = 0; i < tiles.size(); ++i) {
        for (int ty = 0; ty < tiles[i].height; ++ty) {
            for (int tx = 0; tx < tiles[i].width; ++tx) {
                const std::uint8_t* s = tiles[i].Pixel(tx, ty);
                std::uint8_t* d = out.Pixel(at[i].x + tx, at[i].y + ty);
                const int a = s[3];
                // Blends by the tile's alpha, and the 127 rounds to nearest: colour 100 at alpha
                // 128 over 200 gives (12800 + 25400 + 127) / 255 = 150, where plain division would
                // give 149. Alpha 0 keeps the backdrop and 255 replaces it. The backdrop's own
                // alpha stays at 255.
                for (int c = 0; c < 3; ++c) d[c] = std::uint8_t((s[c] * a + d[c] * (255 - a) + 127) / 255);
            }
        }
    }
    if (!SavePng(args[0], out, error)) {
        std::cerr << "artpack: " << error << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: flapstrike-artpack expand|pack|contact ...\n";
        return 2;
    }
    const std::string command = argv[1];
    // Leaves out the program name and the command, so each handler counts its arguments from
    // args[0]. With no further arguments the range is empty and the handler prints its usage.
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "expand") return Expand(args);
    if (command == "pack") return Pack(args);
    if (command == "contact") return Contact(args);
    std::cerr << "flapstrike-artpack: unknown command '" << command << "'\n";
    return 2;
}
