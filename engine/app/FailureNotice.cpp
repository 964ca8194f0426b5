#include "engine/app/FailureNotice.h"

#include <string>
#include <vector>

#include "engine/input/FrontEnd.h"

namespace engine {

void ShowFailureNotice(FrontEnd& frontEnd, std::string_view reason, long long maxFrames) {
    if (frontEnd.headless()) return;
#if defined(__EMSCRIPTEN__)
    // A page cannot wait in a loop: the notice is drawn once and stays on the canvas.
    frontEnd.ShowNotice("Flapstrike cannot go on", reason);
    frontEnd.Present();
    (void)maxFrames;
#else
    const std::string text = std::string(reason) + "\n\nClick, press Escape or close the window to quit.";
    std::vector<InputEvent> events;
    for (long long n = 0; maxFrames < 0 || n < maxFrames; ++n) {
        events.clear();
        frontEnd.PollEvents(events);
        for (const InputEvent& e : events) {
            if (e.type == InputEvent::Type::Quit || e.type == InputEvent::Type::Back ||
                e.type == InputEvent::Type::PointerDown) {
                return;
            }
        }
        // Drawn every time: the window may have been resized or uncovered.
        frontEnd.ShowNotice("Flapstrike cannot go on", text);
        frontEnd.Present();
        frontEnd.WaitUntil(frontEnd.Now() + 0.1);
    }
#endif
}

}  // namespace engine
