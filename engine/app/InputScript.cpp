/*
 * Turns lines of text into input events and back. LoadFile reads a file within the size bounds and
 * hands the whole text to Parse, which gathers a new list and replaces the held events only when
 * no line was refused. FormatLine writes an event in the syntax Parse reads, and CanHold tells
 * whether that line would be non-empty. Their two switches must stay in step, or a recorder that
 * asks CanHold would keep events that FormatLine then drops.
 */
#include "engine/app/InputScript.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <vector>

#include "engine/base/Printable.h"
#include "engine/input/SdlInput.h"

namespace engine {

bool InputScript::Parse(std::string_view text, std::string& error) {
    std::istringstream in{std::string(text)};
    std::string line;
    int lineNo = 0;
    std::vector<ScriptedEvent> parsed;
    while (std::getline(in, line)) {
        ++lineNo;
        // The line is someone else's text: the message shows its start, escaped.
        auto bad = [&](const char* why) {
            constexpr std::size_t kShown = 120;
            error = "line " + std::to_string(lineNo) + ": " + why + ": " + Printable(std::string_view(line).substr(0, kShown)) +
                    (line.size() > kShown ? "..." : "");
            return false;
        };
        // Checked here as well as in LoadFile, because text can reach Parse without a file, as the
        // event lines of a replay do.
        if (line.size() > kMaxLineBytes) {
            error = "line " + std::to_string(lineNo) + " is longer than " + std::to_string(kMaxLineBytes) +
                    " bytes, which no event needs";
            return false;
        }
        std::istringstream ls(line);
        std::string first;
        // A line without a token is blank. Skipped lines still count in lineNo, so messages match
        // the text.
        if (!(ls >> first) || first[0] == '#') continue;
        ScriptedEvent e;
        std::string kind;
        try {
            // stoll stops at the first character it cannot use, so the count must cover the whole
            // token: "12x" gives 12 with 2 of 3 characters used and is refused. It throws when
            // there are no digits or the number overflows, and the catch gives the same message.
            std::size_t used = 0;
            e.frame = std::stoll(first, &used);
            if (used != first.size() || e.frame < 0) return bad("frame must be a whole number >= 0");
        } catch (...) {
            return bad("frame must be a whole number >= 0");
        }
        if (!(ls >> kind)) return bad("missing event");
        if (kind == "down" || kind == "up" || kind == "move") {
            float x, y;
            if (!(ls >> x >> y)) return bad("needs X Y");
            e.event.type = kind == "down" ? InputEvent::Type::PointerDown
                         : kind == "up"   ? InputEvent::Type::PointerUp
                                          : InputEvent::Type::PointerMove;
            e.event.position = {x, y};
        } else if (kind == "wheel") {
            float notches;
            if (!(ls >> notches) || !std::isfinite(notches)) return bad("wheel needs the notches turned");
            e.event.type = InputEvent::Type::Wheel;
            // The notches travel in the y coordinate, where FormatLine looks for them.
            e.event.position = {0, notches};
        } else if (kind == "back") {
            e.event.type = InputEvent::Type::Back;
        } else if (kind == "focus") {
            int f;
            if (!(ls >> f) || (f != 0 && f != 1)) return bad("focus needs 0 or 1");
            e.event.type = InputEvent::Type::Focus;
            e.event.flag = f == 1;
        } else if (kind == "key" || kind == "button") {
            std::string edge;
            if (!(ls >> edge) || (edge != "down" && edge != "up")) return bad("needs down or up, then a name");
            // The rest of the line is the name: some of SDL's key names have spaces in them.
            std::string name;
            // The rest of the line still has the space after the edge word, and perhaps a carriage
            // return. Both ends are trimmed and inner spaces stay, so " Keypad Enter\r" becomes
            // "Keypad Enter".
            std::getline(ls, name);
            const auto nameStart = name.find_first_not_of(" \t\r");
            const auto nameEnd = name.find_last_not_of(" \t\r");
            name = nameStart == std::string::npos ? std::string() : name.substr(nameStart, nameEnd - nameStart + 1);
            if (name.empty()) return bad(kind == "key" ? "needs a key name" : "needs a button name");
            const bool down = edge == "down";
            if (kind == "key") {
                const auto key = KeyFromName(name);
                if (!key) return bad(("no key is called \"" + name + "\"").c_str());
                e.event.type = down ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
                e.event.key = *key;
            } else {
                const auto button = GamepadButtonFromName(name);
                if (!button) return bad(("no gamepad button is called \"" + name + "\"").c_str());
                e.event.type = down ? InputEvent::Type::ButtonDown : InputEvent::Type::ButtonUp;
                e.event.button = *button;
            }
            // The name took the rest of the line, so there is no extra text to check for.
            parsed.push_back(e);
            continue;
        } else {
            return bad("unknown event");
        }
        std::string extra;
        // This also catches a number with a tail: "focus 1x" reads 1, and the "x" left over is
        // refused.
        if (ls >> extra) return bad("unexpected text after the event");
        parsed.push_back(e);
    }
    events_ = std::move(parsed);
    return true;
}

std::string InputScript::FormatLine(const ScriptedEvent& e) {
    using T = InputEvent::Type;
    const std::string frame = std::to_string(e.frame) + " ";
    auto at = [&](const char* kind) {
        std::ostringstream out;
        // Nine significant digits read back as the same float.
        out << std::setprecision(9) << frame << kind << ' ' << e.event.position.x << ' ' << e.event.position.y;
        return out.str();
    };
    switch (e.event.type) {
        case T::PointerDown: return at("down");
        case T::PointerUp: return at("up");
        case T::PointerMove: return at("move");
        case T::Back: return frame + "back";
        case T::Wheel: {
            std::ostringstream out;
            out << std::setprecision(9) << frame << "wheel " << e.event.position.y;
            return out.str();
        }
        case T::Focus: return frame + "focus " + (e.event.flag ? "1" : "0");
        case T::KeyDown:
        case T::KeyUp: {
            // Without a name there is nothing Parse could look up, so the result is empty instead
            // of a line it would refuse.
            const std::string name = KeyName(e.event.key);
            return name.empty() ? std::string() : frame + "key " + (e.event.type == T::KeyDown ? "down " : "up ") + name;
        }
        case T::ButtonDown:
        case T::ButtonUp: {
            const std::string name = GamepadButtonName(e.event.button);
            return name.empty() ? std::string() : frame + "button " + (e.event.type == T::ButtonDown ? "down " : "up ") + name;
        }
        // With no default label, a compiler that checks switches over enums can point out an event
        // type added later and not handled here.
        case T::Quit:
        case T::ToggleFullscreen: break;
    }
    return {};
}

bool InputScript::CanHold(const InputEvent& e) {
    using T = InputEvent::Type;
    switch (e.type) {
        case T::PointerDown:
        case T::PointerUp:
        case T::PointerMove:
        case T::Back:
        case T::Wheel:
        case T::Focus: return true;
        case T::KeyDown:
        case T::KeyUp: return !KeyName(e.key).empty();
        case T::ButtonDown:
        case T::ButtonUp: return !GamepadButtonName(e.button).empty();
        case T::Quit:
        case T::ToggleFullscreen: break;
    }
    return false;
}

bool InputScript::LoadFile(const std::filesystem::path& file, std::string& error) {
    // Binary mode keeps the byte counts those of the file itself. Carriage returns that stay in
    // the text count as white space when Parse reads tokens.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read " + Printable(file.string());
        return false;
    }
    // Read in pieces and stop at the first line or byte past the bounds, so an endless or huge file
    // (a device, a wrong file) is refused without being held in memory.
    std::string text;
    std::vector<char> chunk(64 * 1024);
    long long lineNo = 1;
    std::size_t lineBytes = 0;
    // The last read usually fills only part of the chunk and reports failure, so gcount decides
    // whether there are still bytes to handle.
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
        const auto got = static_cast<std::size_t>(in.gcount());
        for (std::size_t i = 0; i < got; ++i) {
            // text holds the earlier chunks, so the sum is this byte's offset in the file. Exactly
            // kMaxFileBytes bytes pass; one more is refused.
            if (text.size() + i >= kMaxFileBytes) {
                error = Printable(file.string()) + ": longer than " + std::to_string(kMaxFileBytes / (1024 * 1024)) +
                        " MiB at line " + std::to_string(lineNo) + ", more than a script of input can be";
                return false;
            }
            if (chunk[i] == '\n') {
                ++lineNo;
                // The newline is not counted, so a line may hold exactly kMaxLineBytes before it,
                // the same bound as in Parse.
                lineBytes = 0;
            } else if (++lineBytes > kMaxLineBytes) {
                error = Printable(file.string()) + ": line " + std::to_string(lineNo) + " is longer than " +
                        std::to_string(kMaxLineBytes) + " bytes, which no event needs";
                return false;
            }
        }
        text.append(chunk.data(), got);
    }
    // A device error ends the loop just as the end of the file does, and must not pass for it.
    if (in.bad()) {
        error = "cannot read " + Printable(file.string());
        return false;
    }
    return Parse(text, error);
}

}  // namespace engine
