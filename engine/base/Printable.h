#pragma once
// Text from outside (a save, a replay, an input script, a server, the command line) made fit for a
// log or a terminal: printable UTF-8 as it is, a backslash as \\, a control character as \u00XX and
// a byte that is not UTF-8 as \xXX, so no file can send raw bytes (escape sequences, bells) to the
// terminal, and every escape says which byte or character it was. Header only, so the tools that do
// without the engine's library share it.
#include <cstdio>
#include <string>
#include <string_view>

namespace engine {

inline std::string Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    char escape[8];
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
        char32_t c = length == 1 ? lead : length == 2 ? (lead & 0x1Fu) : length == 3 ? (lead & 0x0Fu) : (lead & 0x07u);
        bool valid = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3Fu);
        }
        // Overlong forms, surrogates and values past the last code point are not UTF-8 either.
        static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (valid && (c < kSmallest[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)) valid = false;
        if (!valid) {
            std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned>(lead));
            out += escape;
            ++i;
            continue;
        }
        if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            out += escape;
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out;
}

}  // namespace engine
