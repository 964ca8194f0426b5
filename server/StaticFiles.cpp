/*
 * Answers requests for a browser build's files out of one flat folder. Serve strips the prefix
 * from the request path, takes what is left as a single file name, and lets it reach the disk only
 * if its characters and extension pass. It then sets the caching headers, answers 304 when the
 * client's copy still matches, and otherwise sends the packed or plain bytes. Nothing is kept
 * between requests, so a changed file shows up on the next one.
 */
#include "server/StaticFiles.h"

#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

namespace server {
namespace {

struct TypeOf {
    std::string_view extension;
    std::string_view type;
    bool compressible;
};
// Only what a web build holds; anything else in the folder stays private.
constexpr TypeOf kTypes[] = {
    {".html", "text/html; charset=utf-8", true},
    {".js", "text/javascript; charset=utf-8", true},
    {".wasm", "application/wasm", true},
    {".data", "application/octet-stream", true},
    {".json", "application/json", true},
    {".png", "image/png", false},
    {".ico", "image/x-icon", false},
};

// Matches by suffix and case. The name must be longer than the extension, so ".js" alone has no
// type; ".gz" is not in the table, so a packed copy cannot be asked for by its own name.
const TypeOf* FindType(std::string_view name) {
    for (const TypeOf& t : kTypes) {
        if (name.size() > t.extension.size() && name.substr(name.size() - t.extension.size()) == t.extension) return &t;
    }
    return nullptr;
}

// One plain name inside the folder: no folders, no dot files, nothing a path could climb out with.
bool IsPlainName(std::string_view name) {
    // With no slash among the allowed characters and no leading dot, `folder_ / name` stays
    // directly inside the folder: ".." fails here on its first character.
    if (name.empty() || name.size() > 128 || name.front() == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
    });
}

// On failure `out` may hold part of the file; a later call replaces it whole.
bool ReadWhole(const std::filesystem::path& file, std::string& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The file's size and time of change: what a new build changes, cheap to ask on every request.
std::string EntityTag(const std::filesystem::path& file, std::uintmax_t size) {
    std::error_code ec;
    const auto changed = std::filesystem::last_write_time(file, ec);
    const auto ticks = ec ? 0ULL : static_cast<unsigned long long>(changed.time_since_epoch().count());
    char tag[48];
    std::snprintf(tag, sizeof tag, "\"%llx-%llx\"", static_cast<unsigned long long>(size), ticks);
    return tag;
}

bool TakesGzip(const httplib::Request& req) {
    const std::string accepted = req.get_header_value("Accept-Encoding");
    return accepted.find("gzip") != std::string::npos;
}

// Takes a comma-separated list: for `W/"a-1", "b-2"` the first pass compares `"a-1"` and the
// second `"b-2"`, quotes included, as EntityTag writes them.
bool Matches(const std::string& ifNoneMatch, const std::string& tag) {
    if (ifNoneMatch.empty()) return false;
    if (ifNoneMatch == "*") return true;
    std::size_t at = 0;
    while (at < ifNoneMatch.size()) {
        std::size_t end = ifNoneMatch.find(',', at);
        if (end == std::string::npos) end = ifNoneMatch.size();
        std::string_view one(ifNoneMatch.data() + at, end - at);
        while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
        while (!one.empty() && one.back() == ' ') one.remove_suffix(1);
        if (one.substr(0, 2) == "W/") one.remove_prefix(2);
        if (one == tag) return true;
        at = end + 1;
    }
    return false;
}

void Refuse(httplib::Response& res, int status, std::string text) {
    res.status = status;
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Cache-Control", "no-store");
    res.set_content(std::move(text), "text/plain; charset=utf-8");
}

}  // namespace

StaticFiles::StaticFiles(std::filesystem::path folder, std::string prefix)
    : folder_(std::move(folder)), prefix_(std::move(prefix)) {}

// For "/play" this matches "/play", "/play/" and "/play/x.js", but not "/playing".
std::string StaticFiles::pattern() const { return prefix_ + "(/.*)?"; }

std::string_view StaticFiles::ContentType(std::string_view name) {
    const TypeOf* t = FindType(name);
    return t ? t->type : std::string_view();
}

bool StaticFiles::IsHashedName(std::string_view name) {
    // NAME-0123456789abcdef.EXT: sixteen hexadecimal digits before the extension.
    const std::size_t dot = name.rfind('.');
    // In "a-0123456789abcdef.js" the dot is at 18, so the dash must be at 1 and the digits start
    // at 2. The check for 17 keeps the subtraction from wrapping below zero.
    if (dot == std::string_view::npos || dot < 17 || name[dot - 17] != '-') return false;
    const std::string_view hash = name.substr(dot - 16, 16);
    return std::all_of(hash.begin(), hash.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

void StaticFiles::Serve(const httplib::Request& req, httplib::Response& res) const {
    std::string_view rest(req.path);
    rest.remove_prefix(std::min(rest.size(), prefix_.size()));
    if (rest.empty()) {
        // Without the closing slash, the page's relative links would resolve beside the prefix
        // instead of under it.
        res.set_redirect(prefix_ + "/", 301);
        return;
    }
    rest.remove_prefix(1);
    const std::string name = rest.empty() ? std::string("index.html") : std::string(rest);
    if (folder_.empty()) {
        Refuse(res, 404, "This server was started without a browser build (flapstrike-server --web-dir DIR; make play-web builds one).\n");
        return;
    }
    const TypeOf* type = FindType(name);
    if (!IsPlainName(name) || !type) {
        Refuse(res, 404, "No such file in the browser build.\n");
        return;
    }
    const std::filesystem::path file = folder_ / name;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        Refuse(res, 404, "No such file in the browser build.\n");
        return;
    }
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) {
        Refuse(res, 500, "The file could not be read.\n");
        return;
    }
    const std::string tag = EntityTag(file, size);
    // Set before the 304 is decided, so that answer carries the same caching headers as a full
    // one.
    res.set_header("ETag", tag);
    res.set_header("X-Content-Type-Options", "nosniff");
    // "no-cache" lets the client keep a copy but makes it ask again before each use; the other
    // value is 365 days in seconds.
    res.set_header("Cache-Control", IsHashedName(name) ? "public, max-age=31536000, immutable" : "no-cache");
    if (type->compressible) res.set_header("Vary", "Accept-Encoding");
    if (Matches(req.get_header_value("If-None-Match"), tag)) {
        res.status = 304;
        return;
    }
    std::string body;
    const std::filesystem::path packed = std::filesystem::path(file) += ".gz";
    // If the packed copy is absent or unreadable, the plain file is read into the same `body`
    // instead.
    if (type->compressible && TakesGzip(req) && std::filesystem::is_regular_file(packed, ec) && ReadWhole(packed, body)) {
        res.set_header("Content-Encoding", "gzip");
    } else if (!ReadWhole(file, body)) {
        Refuse(res, 500, "The file could not be read.\n");
        return;
    }
    res.status = 200;
    res.set_content(std::move(body), std::string(type->type));
}

}  // namespace server
