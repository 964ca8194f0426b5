/*
 * Turns marked-up text into plain text plus a list of styled runs, in one pass from left to right.
 * ParseRichText copies the stretches between tags and tracks the style in force, while ParseTag
 * decides whether a bracketed piece is a tag and what value it sets. Each kind of tag has its own
 * stack of saved styles, so tags may close in a different order than they opened. Text is flushed
 * with the old style before a tag changes it.
 */
#include "engine/ui/RichText.h"

#include <charconv>
#include <cstdlib>

#include "engine/core/JsonRead.h"

namespace engine {
namespace {

struct Style {
    bool bold;
    bool colored;
    glm::vec4 color;
    float size;
};

// The match is exact and case-sensitive, so "Red" is not found; out is left alone on failure.
bool NamedColor(std::string_view name, glm::vec4& out) {
    static const struct {
        const char* name;
        glm::vec4 color;
    } kNames[] = {
        {"white", {1, 1, 1, 1}},       {"black", {0, 0, 0, 1}},        {"red", {1, 0, 0, 1}},
        {"green", {0, 1, 0, 1}},       {"blue", {0, 0, 1, 1}},         {"yellow", {1, 0.92f, 0.016f, 1}},
        {"orange", {1, 0.5f, 0, 1}},   {"purple", {0.63f, 0.13f, 0.94f, 1}},
    };
    for (const auto& n : kNames) {
        if (name == n.name) {
            out = n.color;
            return true;
        }
    }
    return false;
}

// Strips one pair of matching quotes. The size test keeps a lone quote character from counting as
// both ends.
std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) return v.substr(1, v.size() - 2);
    return v;
}

// Succeeds when the whole text is a number, so "12px" fails. from_chars accepts no leading plus
// sign, hence the skip.
bool ParseNumber(std::string_view text, float& out) {
    if (text.empty()) return false;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (*first == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, last, out);
    return ec == std::errc() && ptr == last;
}

// What a tag does to the style stack; false when it is not a tag of the subset.
enum class TagKind { Bold, Color, Size };
struct Tag {
    TagKind kind;
    bool closing;
    glm::vec4 color;
    float size;
};

// The fields of tag count only when this returns true; a refused tag may leave them half written.
// A closing tag that carries a value is refused.
bool ParseTag(std::string_view body, const Style& current, float baseSize, Tag& tag) {
    tag.closing = !body.empty() && body.front() == '/';
    if (tag.closing) body.remove_prefix(1);
    const std::size_t eq = body.find('=');
    const std::string_view name = body.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? std::string_view() : Unquote(body.substr(eq + 1));
    if (name == "b") {
        tag.kind = TagKind::Bold;
        return eq == std::string_view::npos;
    }
    if (name == "color") {
        tag.kind = TagKind::Color;
        if (tag.closing) return eq == std::string_view::npos;
        if (auto hex = json_read::ParseHexColor(value)) {
            tag.color = *hex;
            return true;
        }
        return NamedColor(value, tag.color);
    }
    if (name == "size") {
        tag.kind = TagKind::Size;
        if (tag.closing) return eq == std::string_view::npos;
        float n = 0;
        // A percentage is taken of baseSize, not of the size in force: 50% with a base of 40 gives
        // 20 at any nesting depth.
        if (!value.empty() && value.back() == '%') {
            if (!ParseNumber(value.substr(0, value.size() - 1), n) || n < 0) return false;
            tag.size = baseSize * n / 100.0f;
            return true;
        }
        // A signed value is relative to the size in force: +10 inside size 30 gives 40, and a
        // result below zero becomes 0.
        if (!value.empty() && (value.front() == '+' || value.front() == '-')) {
            const bool minus = value.front() == '-';
            if (!ParseNumber(value.substr(1), n)) return false;
            tag.size = current.size + (minus ? -n : n);
            if (tag.size < 0) tag.size = 0;
            return true;
        }
        if (!ParseNumber(value, n) || n < 0) return false;
        tag.size = n;
        return true;
    }
    return false;
}

}  // namespace

// The source must not view the storage of plain, which is cleared before the source is read.
void ParseRichText(std::string_view source, bool richText, float baseSize, std::string& plain, std::vector<TextRun>& runs) {
    plain.clear();
    runs.clear();
    Style style{false, false, {1, 1, 1, 1}, baseSize};
    // Fixed stacks, one per tag: interface text never nests deeply. Past 16 open tags of one kind
    // the extra ones still apply, and their closing tags leave the style as it is.
    constexpr int kDepth = 16;
    Style stack[3][kDepth];
    int depth[3] = {0, 0, 0};
    int overflow[3] = {0, 0, 0};

    auto emit = [&](std::string_view text) {
        if (text.empty()) return;
        // Neighbouring text of equal style joins one run: "a" and "b" with an empty bold pair
        // between them give a single run of length 2.
        const bool same = !runs.empty() && runs.back().bold == style.bold && runs.back().colored == style.colored &&
                          runs.back().color == style.color && runs.back().size == style.size &&
                          runs.back().start + runs.back().length == plain.size();
        if (same) {
            runs.back().length += text.size();
        } else {
            runs.push_back({plain.size(), text.size(), style.bold, style.colored, style.color, style.size});
        }
        plain.append(text);
    };

    std::size_t i = 0;
    std::size_t textStart = 0;
    while (richText && i < source.size()) {
        if (source[i] != '<') {
            ++i;
            continue;
        }
        const std::size_t close = source.find('>', i + 1);
        if (close == std::string_view::npos) break;
        Tag tag{};
        if (!ParseTag(source.substr(i + 1, close - i - 1), style, baseSize, tag)) {
            // Steps one character, not past the closing bracket, because a real tag may start
            // inside the refused piece, as when a bold tag follows "1 < 2".
            ++i;
            continue;
        }
        emit(source.substr(textStart, i - textStart));
        const int k = static_cast<int>(tag.kind);
        if (tag.closing) {
            if (overflow[k] > 0) {
                --overflow[k];
            } else if (depth[k] > 0) {
                // Restores just the property of this kind, so closing bold inside a colour that is
                // still open leaves the colour alone.
                const Style saved = stack[k][--depth[k]];
                switch (tag.kind) {
                    case TagKind::Bold: style.bold = saved.bold; break;
                    case TagKind::Color: style.colored = saved.colored; style.color = saved.color; break;
                    case TagKind::Size: style.size = saved.size; break;
                }
            }
        } else {
            if (depth[k] < kDepth) {
                stack[k][depth[k]++] = style;
            } else {
                ++overflow[k];
            }
            switch (tag.kind) {
                case TagKind::Bold: style.bold = true; break;
                case TagKind::Color: style.colored = true; style.color = tag.color; break;
                case TagKind::Size: style.size = tag.size; break;
            }
        }
        i = close + 1;
        textStart = i;
    }
    emit(source.substr(textStart));
}

}  // namespace engine
