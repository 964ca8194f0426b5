/*
 * Keeps a recorded run as text with a closing hash line, and plays it back. Serialize writes the
 * entries and Sealed adds the hash; Parse verifies the hash before it reads an entry and fills its
 * output only on success. Save writes plain text, while Load bounds the read, unpacks compressed
 * bytes and parses them. RecordingFrontEnd and ReplayFrontEnd wrap another front end and count
 * frames alike: PollEvents moves on to the next frame, and FrameTime gives the length of the frame
 * still to come, so it belongs before that frame's poll.
 */
#include "engine/app/Replay.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/app/CommandLine.h"
#include "engine/base/Base64.h"
#include "engine/base/Printable.h"

#if defined(FLAPSTRIKE_HAS_ZLIB)
#include <zlib.h>
#endif

namespace engine {
namespace {

// A setting's value stays on its line.
std::string Escape(std::string_view s) {
    std::string out;
    for (char c : s) {
        // The backslash is doubled so that Unescape can tell an escape from plain text: a newline
        // becomes a backslash and an n, while a real backslash before an n becomes two backslashes
        // and an n.
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

// Reverses Escape. On false, out holds what was decoded before the bad escape, so a caller must
// drop it.
bool Unescape(std::string_view s, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        // A backslash at the very end has nothing to escape and is refused.
        if (++i == s.size()) return false;
        if (s[i] == '\\') out += '\\';
        else if (s[i] == 'n') out += '\n';
        else if (s[i] == 'r') out += '\r';
        else return false;
    }
    return true;
}

std::uint64_t Fnv1a(std::string_view bytes) {
    std::uint64_t h = 1469598103934665603ull;
    for (char c : bytes) {
        // The cast keeps a negative char from spreading its sign into the upper bits, so the hash
        // is the same whether char is signed or not.
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

std::string CheckLine(std::string_view body) {
    char buf[40];
    // The digits are padded to sixteen because Parse compares this line as text, newline included,
    // and does not read the number back.
    std::snprintf(buf, sizeof buf, "check %016" PRIx64 "\n", Fnv1a(body));
    return buf;
}

// A whole number that fills the token and fits its type: a longer one is refused, never capped.
enum class Whole { Ok, NotANumber, TooLarge };
template <class T>
Whole ReadWhole(std::string_view s, T& out) {
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // An overflowing number still has its digits consumed, so for a long long
    // "99999999999999999999" is TooLarge, while the same digits with a letter after them are
    // NotANumber.
    if (ec == std::errc::result_out_of_range && p == s.data() + s.size()) return Whole::TooLarge;
    return !s.empty() && ec == std::errc() && p == s.data() + s.size() ? Whole::Ok : Whole::NotANumber;
}
template <class T>
bool ParseWhole(std::string_view s, T& out) {
    return ReadWhole(s, out) == Whole::Ok;
}

// One base64 field of a line; "-" when empty, so every field has a token.
std::string Field(std::string_view bytes) { return bytes.empty() ? std::string("-") : ToBase64(bytes); }

// An empty token is refused: it means a doubled space or a missing field, since an empty value is
// written as "-".
bool FromField(std::string_view token, std::string& out) {
    if (token == "-") {
        out.clear();
        return true;
    }
    return !token.empty() && FromBase64(token, out);
}

// Splits at each single space and keeps empty tokens, so a doubled space changes the count that
// the caller checks. The views point into the characters of s, which must outlive them.
std::vector<std::string_view> Tokens(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t sp = s.find(' ', start);
        out.push_back(s.substr(start, sp == std::string_view::npos ? std::string_view::npos : sp - start));
        if (sp == std::string_view::npos) return out;
        start = sp + 1;
    }
}

// A screen size as the command line allows it at most; a window may have been made smaller.
bool ParseSize(std::string_view s, int& width, int& height) {
    const std::size_t x = s.find('x');
    // The sides are read as long long, so a value such as 3000000000 meets the range check before
    // it is narrowed to int.
    long long w = 0, h = 0;
    if (x == std::string_view::npos || !ParseWhole(s.substr(0, x), w) || !ParseWhole(s.substr(x + 1), h) || w < 1 ||
        h < 1 || w > kMaxSide || h > kMaxSide) {
        return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

}  // namespace

std::string ReplayFile::Serialize() const {
    std::ostringstream o;
    // Parse refuses text that does not begin with the magic, and the format number on this line
    // decides which entries it accepts.
    o << kMagic << ' ' << kFormat << '\n';
    o << "version " << version << '\n';
    o << "build " << Escape(build) << '\n';
    o << "machine " << Escape(machine) << '\n';
    o << "seed " << seed << '\n';
    o << "size " << width << 'x' << height << '\n';
    o << "frames " << frames << '\n';
    for (const auto& [key, value] : settings) o << "setting " << key << '=' << Escape(value) << '\n';
    if (eventsOnDevice) o << "events-on-device\n";
    if (beginsInMidRun()) {
        // The start goes before its states, because Parse refuses a state entry while startFrame
        // is still negative.
        o << "start " << startFrame << '\n';
        for (const auto& [key, value] : startState) o << "state " << key << ' ' << Escape(value) << '\n';
    }
    for (const auto& [name, bytes] : files) o << "file " << name << ' ' << ToBase64(bytes) << '\n';
    for (const FrameDelta& d : deltas) {
        char buf[64];
        // Hexadecimal floats come back bit for bit.
        std::snprintf(buf, sizeof buf, "delta %lld %a\n", d.frame, static_cast<double>(d.seconds));
        o << buf;
    }
    for (const ScreenResize& r : resizes) o << "resize " << r.frame << ' ' << r.width << 'x' << r.height << '\n';
    for (const RecordedExchange& x : exchanges) {
        // Addresses, bodies and reasons may hold anything: base64 keeps each exchange on its line.
        o << "http " << x.frame << ' ' << x.sequence << ' ' << x.method << ' '
          << (x.networkError ? std::string("-") : std::to_string(x.status)) << ' ' << Field(x.url) << ' '
          << Field(x.body) << ' ' << Field(x.error) << '\n';
    }
    for (const ScriptedEvent& e : events) {
        const std::string line = InputScript::FormatLine(e);
        // An event without a script line, such as quit, is left out and so does not come back when
        // the text is parsed.
        if (!line.empty()) o << "event " << line << '\n';
    }
    return Sealed(o.str());
}

std::string ReplayFile::Sealed(std::string body) {
    // The check must begin a line of its own, or Parse takes the replay for cut short. The newline
    // is added before hashing, so the hash covers it.
    if (!body.empty() && body.back() != '\n') body += '\n';
    return body + CheckLine(body);
}

bool ReplayFile::Parse(std::string_view original, ReplayFile& out, std::string& error) {
    // A replay that went through a tool which writes Windows line endings is the same replay: no
    // entry of the format holds a carriage return of its own (settings escape theirs).
    std::string unixLines;
    if (original.find("\r\n") != std::string_view::npos) {
        unixLines.reserve(original.size());
        for (std::size_t i = 0; i < original.size(); ++i) {
            // Only a carriage return directly before a newline is dropped; one elsewhere stays in
            // the text. This has to happen before the hash is compared, since the hash was made
            // over plain newlines.
            if (!(original[i] == '\r' && i + 1 < original.size() && original[i + 1] == '\n')) unixLines += original[i];
        }
        // The view now points into unixLines, which is declared outside this block so that it
        // lasts for the rest of the parse.
        original = unixLines;
    }
    const std::string_view text = original;
    // The last match is wanted, since a build name or a setting may hold "check " too.
    const std::size_t checkAt = text.rfind("check ");
    if (text.substr(0, kMagic.size()) != kMagic) {
        error = "not a replay file (it does not start with \"" + std::string(kMagic) + "\")";
        return false;
    }
    if (checkAt == std::string_view::npos || (checkAt > 0 && text[checkAt - 1] != '\n')) {
        error = "the replay is cut short (its closing check line is missing)";
        return false;
    }
    const std::string_view body = text.substr(0, checkAt);
    // The rest of the text is compared, not just one line, so anything after the check line also
    // counts as damage.
    if (text.substr(checkAt) != CheckLine(body)) {
        error = "the replay is damaged (its content does not match its check line)";
        return false;
    }

    ReplayFile r;
    std::string eventLines;
    std::istringstream in{std::string(body)};
    std::string line;
    int lineNo = 0;
    bool sawVersion = false, sawSeed = false, sawSize = false, sawFrames = false;
    int format = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // A line without a space is all key, with an empty rest. The rest is a view into line and
        // is overwritten by the next getline, so values that are kept are copied out of it.
        const std::size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string_view rest = space == std::string::npos ? std::string_view() : std::string_view(line).substr(space + 1);
        auto bad = [&](const std::string& why) {
            error = "the replay is damaged at line " + std::to_string(lineNo) + ": " + why;
            return false;
        };
        if (lineNo == 1) {
            // The format has to be known before the other entries: below format 3, "start",
            // "state" and "events-on-device" match no branch and end as unknown entries.
            if (key != kMagic || !ParseWhole(rest, format) || format < kOldestFormat || format > kFormat) {
                error = "this replay is of format " + Printable(rest) + "; this program reads formats " +
                        std::to_string(kOldestFormat) + " to " + std::to_string(kFormat);
                return false;
            }
        } else if (key == "events-on-device" && format >= 3 && rest.empty()) {
            r.eventsOnDevice = true;
        } else if (key == "start" && format >= 3) {
            const Whole w = ReadWhole(rest, r.startFrame);
            if (w != Whole::Ok || r.startFrame < 0) return bad("the start is not a frame of the run");
        } else if (key == "state" && format >= 3) {
            const std::size_t sp = rest.find(' ');
            std::string value;
            if (r.startFrame < 0) return bad("a start state before the start");
            if (sp == std::string_view::npos || sp == 0 || !Unescape(rest.substr(sp + 1), value)) {
                return bad("a start state is not KEY VALUE");
            }
            r.startState.emplace_back(std::string(rest.substr(0, sp)), std::move(value));
        } else if (key == "version") {
            r.version = std::string(rest);
            // The length is given because the set begins with a zero byte; as a plain C string it
            // would be empty and the search would find nothing.
            if (r.version.find_first_of(std::string_view("\0\t\r", 3)) != std::string::npos) {
                return bad("the version \"" + Printable(rest) + "\" holds control characters");
            }
            // An empty version counts as missing and is refused after the loop.
            sawVersion = !r.version.empty();
        } else if (key == "build") {
            if (!Unescape(rest, r.build)) return bad("a bad escape in the build");
        } else if (key == "machine") {
            if (!Unescape(rest, r.machine)) return bad("a bad escape in the machine");
        } else if (key == "seed") {
            const Whole w = ReadWhole(rest, r.seed);
            if (w == Whole::TooLarge) return bad("the seed is larger than the largest seed, " + std::to_string(~0ull));
            if (w != Whole::Ok) return bad("the seed is not a whole number");
            sawSeed = true;
        } else if (key == "size") {
            if (!ParseSize(rest, r.width, r.height)) {
                return bad("the size \"" + Printable(rest) + "\" is not WIDTHxHEIGHT with each side from 1 to " +
                           std::to_string(kMaxSide) + " pixels");
            }
            sawSize = true;
        } else if (key == "resize") {
            const std::size_t sp = rest.find(' ');
            ScreenResize z;
            if (sp == std::string_view::npos || !ParseWhole(rest.substr(0, sp), z.frame) || z.frame < 0 ||
                !ParseSize(rest.substr(sp + 1), z.width, z.height)) {
                return bad("a resize is not FRAME WIDTHxHEIGHT with each side from 1 to " + std::to_string(kMaxSide) +
                           " pixels");
            }
            // Frames must rise strictly, so one frame has at most one resize. ReplayFrontEnd walks
            // the list with a single index and relies on this order.
            if (!r.resizes.empty() && r.resizes.back().frame >= z.frame) return bad("resizes out of order");
            r.resizes.push_back(z);
        } else if (key == "http") {
            const std::vector<std::string_view> t = Tokens(rest);
            RecordedExchange x;
            long long status = 0;
            // There must be exactly seven fields. A status of "-" marks a network error and leaves
            // the number at 0; otherwise it has to lie between 100 and 999.
            if (t.size() != 7 || !ParseWhole(t[0], x.frame) || x.frame < 0 || !ParseWhole(t[1], x.sequence) ||
                x.sequence < 0 || (t[2] != "GET" && t[2] != "POST") ||
                (t[3] != "-" && (!ParseWhole(t[3], status) || status < 100 || status > 999)) || !FromField(t[4], x.url) ||
                !FromField(t[5], x.body) || !FromField(t[6], x.error)) {
                return bad("a web exchange is not FRAME PLACE METHOD STATUS URL BODY REASON");
            }
            x.method = std::string(t[2]);
            x.networkError = t[3] == "-";
            x.status = static_cast<long>(status);
            // Equal frames are accepted here, unlike for resizes: one frame may have several
            // exchanges, told apart by their sequence numbers.
            if (!r.exchanges.empty() && r.exchanges.back().frame > x.frame) return bad("web exchanges out of order");
            r.exchanges.push_back(std::move(x));
        } else if (key == "frames") {
            const Whole w = ReadWhole(rest, r.frames);
            if (w == Whole::TooLarge) return bad("the frame count is larger than a run can be");
            if (w != Whole::Ok || r.frames < 0) return bad("the frame count is not a whole number");
            sawFrames = true;
        } else if (key == "setting") {
            const std::size_t eq = rest.find('=');
            std::string value;
            // The first equals sign splits the entry, so a value may hold more of them: "a=b=c"
            // gives the key "a" and the value "b=c".
            if (eq == std::string_view::npos || eq == 0 || !Unescape(rest.substr(eq + 1), value)) {
                return bad("a setting is not KEY=VALUE");
            }
            r.settings.emplace_back(std::string(rest.substr(0, eq)), std::move(value));
        } else if (key == "file") {
            const std::size_t sp = rest.find(' ');
            std::string bytes;
            const std::string_view name = rest.substr(0, sp);
            // Files are put back into a scratch directory: a name must stay inside it.
            if (sp == std::string_view::npos || name.empty() || name.find('/') != std::string_view::npos ||
                name == "." || name == ".." || !FromBase64(rest.substr(sp + 1), bytes)) {
                return bad("a data file is not NAME BASE64");
            }
            r.files.emplace_back(std::string(name), std::move(bytes));
        } else if (key == "delta") {
            const std::size_t sp = rest.find(' ');
            long long frame = 0;
            const std::string seconds(sp == std::string_view::npos ? std::string_view() : rest.substr(sp + 1));
            char* end = nullptr;
            // strtof reads the hexadecimal form that Serialize writes, such as 0x1p-4 for 0.0625.
            // The end pointer must reach the closing zero, so trailing text is refused. The test
            // !(s >= 0) also refuses NaN, which s < 0 would let through.
            const float s = std::strtof(seconds.c_str(), &end);
            if (sp == std::string_view::npos || !ParseWhole(rest.substr(0, sp), frame) || frame < 0 || seconds.empty() ||
                *end != '\0' || !(s >= 0)) {
                return bad("a frame time is not FRAME SECONDS");
            }
            // One time at most for each frame, in rising order, as the forward search in
            // ReplayFrontEnd::FrameTime needs.
            if (!r.deltas.empty() && r.deltas.back().frame >= frame) return bad("frame times out of order");
            r.deltas.push_back({frame, s});
        } else if (key == "event") {
            // Events are only gathered here and parsed together after the loop, so a line number
            // in an InputScript message counts event lines, not lines of the replay.
            eventLines.append(rest);
            eventLines += '\n';
        } else {
            return bad("unknown entry \"" + Printable(key) + "\"");
        }
    }
    std::vector<long long> places;
    for (const RecordedExchange& x : r.exchanges) places.push_back(x.sequence);
    // Sorting a copy brings equal numbers together while the exchanges keep their own order: 4, 7,
    // 4 becomes 4, 4, 7 and the pair is found.
    std::sort(places.begin(), places.end());
    if (std::adjacent_find(places.begin(), places.end()) != places.end()) {
        error = "the replay is damaged: a web request has two answers";
        return false;
    }
    // The loop judges only entries that are present, so the absence of a required one has to be
    // tested here.
    if (!sawVersion || !sawSeed || !sawSize || !sawFrames) {
        error = "the replay lacks its version, seed, size or frame count";
        return false;
    }
    InputScript script;
    std::string why;
    if (!script.Parse(eventLines, why)) {
        error = "the replay's input events are damaged (" + why + ")";
        return false;
    }
    r.events = script.events();
    // InputScript accepts frames in any order, but playback moves forward through the list and
    // would pass over a late entry. Events of the same frame are fine and keep their order.
    for (std::size_t i = 1; i < r.events.size(); ++i) {
        if (r.events[i].frame < r.events[i - 1].frame) {
            error = "the replay's input events are out of order";
            return false;
        }
    }
    out = std::move(r);
    return true;
}

// Makes a recording in which the given frame becomes frame 0. Entries at or after the cut move
// down by that many frames. Data files and a start state are not carried over.
ReplayFile ReplayFile::From(long long frame) const {
    ReplayFile out;
    out.version = version;
    out.build = build;
    out.machine = machine;
    out.seed = seed;
    out.settings = settings;
    out.eventsOnDevice = eventsOnDevice;
    out.width = width;
    out.height = height;
    // A cut at 40 in a run of 100 frames leaves 60; a cut at 120 leaves 0 and not a negative
    // count.
    out.frames = std::max(0LL, frames - frame);
    for (const ScreenResize& z : resizes) {
        // A resize at or before the cut is already in force when the new run begins, so the last
        // such one gives its opening size. With resizes at 10 and 50 and a cut at 30, the first
        // sets the size and the second moves to frame 20.
        if (z.frame <= frame) {
            out.width = z.width;
            out.height = z.height;
        } else {
            out.resizes.push_back({z.frame - frame, z.width, z.height});
        }
    }
    for (const ScriptedEvent& e : events) {
        if (e.frame >= frame) out.events.push_back({e.frame - frame, e.event});
    }
    for (const FrameDelta& d : deltas) {
        if (d.frame >= frame) out.deltas.push_back({d.frame - frame, d.seconds});
    }
    for (const RecordedExchange& x : exchanges) {
        if (x.frame < frame) continue;
        out.exchanges.push_back(x);
        // Only the frame is shifted. The sequence numbers stay as recorded, so after a cut they
        // need not begin at 0.
        out.exchanges.back().frame -= frame;
    }
    return out;
}

namespace {

// zlib's stream header: a deflate window (the low nibble 8) and a check of the first two bytes. No
// replay text begins so: its first byte is that of the magic.
bool LooksCompressed(std::string_view bytes) {
    if (bytes.size() < 2) return false;
    const auto cmf = static_cast<unsigned char>(bytes[0]);
    const auto flg = static_cast<unsigned char>(bytes[1]);
    // The bytes 0x78 0x9c pass, for example: the low nibble is 8, the high one 7, and 0x789c is
    // 30876, which is 31 times 996.
    return (cmf & 0x0f) == 8 && (cmf >> 4) <= 7 && ((cmf << 8) | flg) % 31 == 0;
}

std::string TooLong(std::string_view how) {
    return "the replay " + std::string(how) + " " + std::to_string(ReplayFile::kMaxBytes / (1024 * 1024)) +
           " MiB, more than a recorded run can be";
}

}  // namespace

std::string ReplayFile::Compressed(std::string_view text) {
#if defined(FLAPSTRIKE_HAS_ZLIB)
    // compressBound gives the worst case, so the buffer has room even for text that does not
    // shrink. The size goes in as the capacity and comes back as the bytes used.
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                  static_cast<uLong>(text.size()), Z_DEFAULT_COMPRESSION) == Z_OK) {
        out.resize(size);
        return out;
    }
#endif
    // Plain text is the result without zlib or when compression fails. Unpacked tells the two
    // forms apart by their first bytes, so no separate mark is needed.
    return std::string(text);
}

bool ReplayFile::Unpacked(std::string_view bytes, std::string& text, std::string& error, bool* tooLarge) {
    bool ignored = false;
    // A local stands in when the caller passes no pointer, so the flag can be set without a null
    // test. It is cleared first: true means that the size limit was the cause.
    bool& large = tooLarge ? *tooLarge : ignored;
    large = false;
    if (!LooksCompressed(bytes)) {
        if (bytes.size() > kMaxBytes) {
            large = true;
            error = TooLong("is longer than");
            return false;
        }
        text.assign(bytes);
        return true;
    }
#if defined(FLAPSTRIKE_HAS_ZLIB)
    text.clear();
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        error = "the replay could not be unpacked (out of memory)";
        return false;
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    char chunk[1 << 16];
    int status = Z_OK;
    // Unpacked a piece at a time, so a small file that would unpack to gigabytes stops at the limit.
    while (status == Z_OK) {
        // The whole chunk is offered again each round, and what inflate leaves in avail_out tells
        // how much it filled. Data that is cut short makes inflate report that it can go no
        // further, which is not Z_OK and ends the loop.
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        status = inflate(&z, Z_NO_FLUSH);
        text.append(chunk, sizeof chunk - z.avail_out);
        if (text.size() > kMaxBytes) {
            // The early exit has to release zlib's state too, or it would leak.
            inflateEnd(&z);
            large = true;
            error = TooLong("unpacks to more than");
            return false;
        }
    }
    // The stream must end exactly where the bytes do. Input left over after Z_STREAM_END means
    // that something follows the compressed data, and is treated as damage.
    const bool whole = status == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    if (!whole) {
        error = "the replay is damaged: its compressed data is cut short or corrupt";
        return false;
    }
    return true;
#else
    error = "the replay is compressed, and this build reads replays only as text";
    return false;
#endif
}

bool ReplayFile::Save(const std::filesystem::path& file, std::string& error) const {
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    const std::string text = Serialize();
    // The flush pushes buffered bytes out while the result can still be tested; an error met only
    // in the stream's destructor, such as a full disk, would go unnoticed.
    if (!f || !f.write(text.data(), static_cast<std::streamsize>(text.size())) || !f.flush()) {
        error = "could not write " + file.string();
        return false;
    }
    return true;
}

bool ReplayFile::Load(const std::filesystem::path& file, ReplayFile& out, std::string& error) {
    std::ifstream f(file, std::ios::binary);
    if (!f) {
        error = "cannot read " + Printable(file.string());
        return false;
    }
    // Read no further than a replay can be long, so a device or a wrong huge file is refused
    // without being held in memory.
    std::string text;
    std::vector<char> chunk(1 << 16);
    while (f.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || f.gcount() > 0) {
        text.append(chunk.data(), static_cast<std::size_t>(f.gcount()));
        // This bounds the bytes as stored, going past the limit by one chunk at most. Unpacked
        // applies the same limit to the text they expand to.
        if (text.size() > kMaxBytes) {
            error = TooLong("is longer than");
            return false;
        }
    }
    if (f.bad()) {
        error = "cannot read " + Printable(file.string());
        return false;
    }
    std::string unpacked;
    if (!Unpacked(text, unpacked, error)) return false;
    return Parse(unpacked, out, error);
}

RecordingFrontEnd::RecordingFrontEnd(std::unique_ptr<FrontEnd> inner, ReplayFile& record, float fixedDelta)
    : inner_(std::move(inner)), record_(record), fixedDelta_(fixedDelta), width_(inner_->width()), height_(inner_->height()) {
    // The opening size becomes the replay's size; later changes are added by PollEvents as resize
    // entries.
    record_.width = width_;
    record_.height = height_;
    // Room for half an hour of a window's frame times and taps up front, so a recorded frame does
    // not stop to move the whole recording to a larger block.
    constexpr std::size_t kFramesAhead = 30 * 60 * 60;
    record_.deltas.reserve(record_.deltas.size() + kFramesAhead);
    // With 108000 frames ahead this makes room for 13500 events, one for every eight frames.
    record_.events.reserve(record_.events.size() + kFramesAhead / 8);
}

void RecordingFrontEnd::PollEvents(std::vector<InputEvent>& out) {
    ++frame_;
    // The caller's vector may already hold events; only those the inner front end adds are
    // recorded.
    const std::size_t first = out.size();
    inner_->PollEvents(out);
    // A window takes its new size while it hands out the frame's events; the frame sees it from here.
    if (inner_->width() != width_ || inner_->height() != height_) {
        width_ = inner_->width();
        height_ = inner_->height();
        record_.resizes.push_back({frame_, width_, height_});
    }
    for (std::size_t i = first; i < out.size(); ++i) {
        // An event the script cannot hold still reaches the caller through out; it is just not
        // recorded.
        if (InputScript::CanHold(out[i])) record_.events.push_back({frame_, out[i]});
    }
}

float RecordingFrontEnd::FrameTime(float measured) {
    const float seconds = inner_->FrameTime(measured);
    // Only unusual frame times are stored. ReplayFrontEnd fills the gaps with its own fixed delta,
    // so both must be given the same value for a run to repeat. The entry is for frame_ + 1
    // because PollEvents has not counted the coming frame yet.
    if (seconds != fixedDelta_) record_.deltas.push_back({frame_ + 1, seconds});
    return seconds;
}

ReplayFrontEnd::ReplayFrontEnd(std::unique_ptr<FrontEnd> inner, const ReplayFile& replay, float fixedDelta)
    : inner_(std::move(inner)), replay_(replay), fixedDelta_(fixedDelta), width_(replay.width), height_(replay.height) {
    platform_.reserve(64);
}

void ReplayFrontEnd::PollEvents(std::vector<InputEvent>& out) {
    ++frame_;
    platform_.clear();
    // The inner front end is still polled, but its events go to a separate list. Only quit and the
    // fullscreen toggle are passed on from it, so live clicks and keys do not mix with the
    // recorded ones.
    inner_->PollEvents(platform_);
    const auto& resizes = replay_.resizes;
    // The size changes before the frame's recorded events are handed out, as the recorder saw it:
    // it noted the new size in the same poll that delivered them.
    while (nextResize_ < resizes.size() && resizes[nextResize_].frame <= frame_) {
        width_ = resizes[nextResize_].width;
        height_ = resizes[nextResize_].height;
        ++nextResize_;
    }
    for (const InputEvent& e : platform_) {
        if (e.type == InputEvent::Type::Quit || e.type == InputEvent::Type::ToggleFullscreen) out.push_back(e);
    }
    const auto& events = replay_.events;
    // Entries of earlier frames are passed over without being delivered, so the index cannot get
    // stuck on them.
    while (nextEvent_ < events.size() && events[nextEvent_].frame <= frame_) {
        if (events[nextEvent_].frame == frame_) out.push_back(events[nextEvent_].event);
        ++nextEvent_;
    }
}

float ReplayFrontEnd::FrameTime(float measured) {
    // The inner front end is still asked, but its answer is dropped: the length comes from the
    // recording.
    inner_->FrameTime(measured);
    const long long coming = frame_ + 1;
    const auto& deltas = replay_.deltas;
    while (nextDelta_ < deltas.size() && deltas[nextDelta_].frame < coming) ++nextDelta_;
    // With times stored for frames 5 and 9, frame 5 gets its stored time. For frame 6 the index
    // has moved on to 9, nothing matches, and the fixed delta is used.
    if (nextDelta_ < deltas.size() && deltas[nextDelta_].frame == coming) return deltas[nextDelta_].seconds;
    return fixedDelta_;
}

}  // namespace engine
