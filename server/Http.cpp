/*
 * Writes the server's answers and checks or decodes the text a client sends. Each kind of answer
 * sets its status, adds the common headers and then hands over its body; JSON answers pass through
 * one serialiser and one writer, so an error looks like any other JSON answer. The checks read
 * bytes and report by their return value, and the decoders return new strings. Nothing is kept
 * between calls. Text that arrives escaped has to be decoded before it is checked, since an escape
 * can yield any byte.
 */
#include "server/Http.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>

#include "server/Limits.h"

namespace server {

using nlohmann::json;

void SecurityHeaders(httplib::Response& res) {
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
}

void Html(httplib::Response& res, int status, std::string page) {
    res.status = status;
    SecurityHeaders(res);
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; frame-ancestors 'none'; base-uri 'none'");
    res.set_content(std::move(page), "text/html; charset=utf-8");
}

// Compact, on one line. The replace handler turns invalid UTF-8 into U+FFFD; the library's default
// would throw in the middle of an answer.
std::string JsonDump(const json& body) { return body.dump(-1, ' ', false, json::error_handler_t::replace); }

void JsonText(httplib::Response& res, int status, std::string body) {
    res.status = status;
    SecurityHeaders(res);
    res.set_header("Cache-Control", "no-store");
    res.set_content(std::move(body), "application/json");
}

void Json(httplib::Response& res, int status, const json& body) { JsonText(res, status, JsonDump(body)); }

// The message goes in as a JSON value, so quotes and line breaks in it are escaped by the dump.
void JsonError(httplib::Response& res, int status, std::string_view message) { Json(res, status, json{{"error", message}}); }

void PlainText(httplib::Response& res, int status, std::string text, const char* contentType) {
    res.status = status;
    SecurityHeaders(res);
    res.set_header("Cache-Control", "no-store");
    res.set_content(std::move(text), contentType);
}

bool IsLowerHex(std::string_view s, std::size_t length) {
    if (s.size() != length) return false;
    for (char c : s) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// Only ASCII passes, so the size in bytes is also the number of characters the limit counts.
bool IsBoardId(std::string_view s) {
    if (s.empty() || s.size() > kMaxBoardChars) return false;
    for (char c : s) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

// Decodes one code point per turn, so `chars` counts code points, not bytes. Empty text passes
// with 0; after a refusal `chars` holds only the count up to the bad spot.
bool IsPrintableUtf8(std::string_view s, std::size_t& chars, bool allowNewlines) {
    chars = 0;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t extra = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            code = c;
        } else if ((c & 0xe0) == 0xc0) {
            extra = 1;
            code = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            extra = 2;
            code = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            extra = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        // The last byte of the sequence must lie inside the text: a lone 0xC3 at the end of 5
        // bytes has i = 4 and extra = 1, and 5 >= 5 refuses it before the loop reads past the end.
        if (i + extra >= s.size() && extra > 0) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(s[i + k]);
            if ((next & 0xc0) != 0x80) return false;
            code = (code << 6) | (next & 0x3f);
        }
        // The smallest code each length may carry, indexed by `extra`. Bytes C0 AF decode to 0x2F,
        // below 0x80, so this overlong '/' is refused; surrogates and codes above 0x10FFFF are
        // too.
        static constexpr std::uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        if (code < kSmallest[extra] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
        const bool newline = code == '\n' || code == '\r' || code == '\t';
        // Tab counts as a newline here. DEL and 0x80 to 0x9F are control characters as well and
        // are refused even when newlines are allowed.
        if ((code < 0x20 && !(allowNewlines && newline)) || code == 0x7f || (code >= 0x80 && code < 0xa0)) return false;
        i += extra + 1;
        ++chars;
    }
    return true;
}

bool HasContentType(const httplib::Request& req, std::string_view type) {
    const std::string value = req.get_header_value("Content-Type");
    // The type must end there or be followed by parameters: "application/json; charset=utf-8"
    // matches "application/json", "application/jsonp" does not. The size comparison comes first so
    // the index stays inside the value.
    return value.starts_with(type) && (value.size() == type.size() || value[type.size()] == ';' || value[type.size()] == ' ');
}

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string UrlDecoded(std::string_view s, bool plusIsSpace) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+' && plusIsSpace) {
            out.push_back(' ');
        } else if (s[i] == '%' && i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
            out.push_back(static_cast<char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2])));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// Splits at '&' and '=' before decoding, so an escaped "%26" stays part of its value. The first
// field of that name wins, and one without '=' reads as empty, just like an absent one.
std::string FormField(std::string_view body, std::string_view name) {
    while (!body.empty()) {
        const std::size_t end = std::min(body.find('&'), body.size());
        const std::string_view pair = body.substr(0, end);
        const std::size_t equals = pair.find('=');
        if (UrlDecoded(pair.substr(0, equals), true) == name) {
            return equals == std::string_view::npos ? std::string() : UrlDecoded(pair.substr(equals + 1), true);
        }
        // The last pair has no '&' after it: for "a=1" end + 1 is 4 but only 3 bytes remain, and
        // removing more than the view holds is undefined.
        body.remove_prefix(std::min(body.size(), end + 1));
    }
    return {};
}

std::string WithoutControls(std::string_view s) {
    std::string out;
    // The cast keeps UTF-8 bytes: where char is signed they are negative and would all fall below
    // 0x20. One byte replaces one, so the length stays.
    for (char c : s) out.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c);
    return out;
}

std::string Trimmed(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return std::string(s);
}

}  // namespace server
