#pragma once
// A replay of one round begins where the game scene of that round was loaded: the program's state
// then, beyond the data files (which the replay carries as they were), is noted here and put back
// before the scene loads again, so the round plays as it played in the whole run.
//
// What carries over a scene load: the random stream, the clock, what the input holds, the player's
// progress in memory (the save says the rest), the web client's place in the run's order, the
// games service's sign-in, the music's volume. Everything else of the scene is built anew by the
// load itself; the services' launch-time requests came before the cut. A moment with anything else
// under way (a web answer or a save still to come, a damaged or missing save) is no place to cut:
// the post then goes with the whole run.
#include <string>
#include <utility>
#include <vector>

namespace platform {
class LocalServices;
}

namespace runs {

using StartState = std::vector<std::pair<std::string, std::string>>;

// The state at this moment, just before a scene replaces the current one; false with `why` when a
// replay cannot begin here.
bool CaptureRoundStart(platform::LocalServices& services, const std::string& scene, StartState& state,
                       std::string& why);

// Puts `state` back before the scene loads; false with `error` for a value the program could not
// have held (a replay that starts from it is damaged or made up).
bool RestoreRoundStart(const StartState& state, platform::LocalServices& services, std::string& error);
// What the load itself would otherwise reset (the music's volume); after the scene is in place.
void RestoreAfterLoad(const StartState& state);

// The scene the replay begins in.
std::string StartScene(const StartState& state);
// The web client's place in the run's order that `state` notes (0 when it notes none).
long long StartSequence(const StartState& state);

}  // namespace runs
