#pragma once
// The rich-text subset of text fields: <b>...</b>, <color=#rrggbb>...</color> (also #rgb,
// #rrggbbaa and a few colour names), <size=N>...</size> (N in canvas units, or N% of the field's
// size). Tags nest. A tag that is not one of these, or is malformed, stays in the text as typed; a
// closing tag with nothing open is dropped.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Math.h"

namespace engine {

struct TextRun {
    std::size_t start = 0;   // in the plain text
    std::size_t length = 0;
    bool bold = false;
    bool colored = false;    // the field's colour unless set
    glm::vec4 color{1, 1, 1, 1};
    float size = 0;
};

// `plain` and `runs` are overwritten (their storage is reused). Runs cover the plain text in
// order and are never empty.
void ParseRichText(std::string_view source, bool richText, float baseSize, std::string& plain, std::vector<TextRun>& runs);

}  // namespace engine
