#pragma once
// Scripted input for headless runs, bug reports and demos: one event a line,
//   FRAME down X Y | FRAME up X Y | FRAME move X Y | FRAME back | FRAME focus 0|1
//   FRAME key down NAME | FRAME key up NAME | FRAME button down NAME | FRAME button up NAME
// where FRAME counts from 0 (the first frame), X, Y are screen pixels from the bottom-left, and
// NAME is SDL's name of a key ("Left", "Space", "Keypad Enter") or of a game-controller button
// ("a", "leftshoulder", "dpup"), in any case. Blank lines and lines starting with '#' are ignored.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/Input.h"

namespace engine {

class Application;

struct ScriptedEvent {
    long long frame = 0;
    InputEvent event;
};

class InputScript {
public:
    // Bounds of a script: no event needs a longer line, and an hour of busy play is far smaller.
    static constexpr std::size_t kMaxLineBytes = 4096;
    static constexpr std::size_t kMaxFileBytes = 64u * 1024 * 1024;

    // False with `error` naming the line that is wrong.
    bool Parse(std::string_view text, std::string& error);
    bool LoadFile(const std::filesystem::path& file, std::string& error);
    // Events due at `frame`, in file order.
    template <class F>
    void ForFrame(long long frame, F&& f) const {
        for (const auto& e : events_) {
            if (e.frame == frame) f(e.event);
        }
    }
    const std::vector<ScriptedEvent>& events() const { return events_; }

    // The line that parses back as `e` (empty for events a script cannot hold: quit, the
    // fullscreen toggle, keys and buttons without a name).
    static std::string FormatLine(const ScriptedEvent& e);
    // Whether FormatLine gives `e` a line, found without writing it (a recording asks every frame).
    static bool CanHold(const InputEvent& e);

private:
    std::vector<ScriptedEvent> events_;
};

}  // namespace engine
