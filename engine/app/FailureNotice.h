#pragma once
// What a player sees when the game cannot go on (its content cannot be loaded): the reason in the
// window until they dismiss it, instead of a black window; headless runs only get the log line.
#include <string_view>

namespace engine {

class FrontEnd;

// Shows `reason` full-window until a click, the back key or the window's close button, or until
// `maxFrames` notice frames (a tenth of a second each) have passed when it is not negative.
void ShowFailureNotice(FrontEnd& frontEnd, std::string_view reason, long long maxFrames);

}  // namespace engine
