#pragma once
// Scripted input for headless runs, bug reports and demos: one event a line,
//   FRAME down X Y | FRAME up X Y | FRAME move X Y | FRAME back | FRAME focus 0|1
// where FRAME counts from 0 (the first frame) and X, Y are screen pixels from the bottom-left.
// Blank lines and lines starting with '#' are ignored.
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
    // The event as a line of the script without its frame ("down 10 20"), or "" for an event a
    // script cannot hold (quitting, fullscreen).
    static std::string Format(const InputEvent& e);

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

private:
    std::vector<ScriptedEvent> events_;
};

}  // namespace engine
