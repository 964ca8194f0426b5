#include "engine/app/InputScript.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace engine {

bool InputScript::Parse(std::string_view text, std::string& error) {
    std::istringstream in{std::string(text)};
    std::string line;
    int lineNo = 0;
    std::vector<ScriptedEvent> parsed;
    while (std::getline(in, line)) {
        ++lineNo;
        std::istringstream ls(line);
        std::string first;
        if (!(ls >> first) || first[0] == '#') continue;
        ScriptedEvent e;
        std::string kind;
        auto bad = [&](const char* why) {
            error = "line " + std::to_string(lineNo) + ": " + why + ": " + line;
            return false;
        };
        try {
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
        } else if (kind == "back") {
            e.event.type = InputEvent::Type::Back;
        } else if (kind == "focus") {
            int f;
            if (!(ls >> f) || (f != 0 && f != 1)) return bad("focus needs 0 or 1");
            e.event.type = InputEvent::Type::Focus;
            e.event.flag = f == 1;
        } else {
            return bad("unknown event");
        }
        std::string extra;
        if (ls >> extra) return bad("unexpected text after the event");
        parsed.push_back(e);
    }
    events_ = std::move(parsed);
    return true;
}

std::string InputScript::Format(const InputEvent& e) {
    // Nine significant digits read back as the same float.
    auto at = [&](const char* kind) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%s %.9g %.9g", kind, static_cast<double>(e.position.x),
                      static_cast<double>(e.position.y));
        return std::string(buf);
    };
    switch (e.type) {
        case InputEvent::Type::PointerDown: return at("down");
        case InputEvent::Type::PointerUp: return at("up");
        case InputEvent::Type::PointerMove: return at("move");
        case InputEvent::Type::Back: return "back";
        case InputEvent::Type::Focus: return e.flag ? "focus 1" : "focus 0";
        case InputEvent::Type::Quit:
        case InputEvent::Type::ToggleFullscreen: break;
    }
    return {};
}

bool InputScript::LoadFile(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = "cannot read " + file.string();
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return Parse(ss.str(), error);
}

}  // namespace engine
