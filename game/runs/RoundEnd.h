#pragma once
// Told of each round's final score once its tally is counted, just before the score goes to the
// leaderboard: the recording that goes with a posted score is cut there, and a check of a posted
// round reads the score there.
#include <functional>

namespace runs {

using RoundEndListener = std::function<void(int score)>;

// One listener for the program (none: nobody is told); a new one replaces the old.
void SetRoundEndListener(RoundEndListener listener);
void NotifyRoundEnd(int score);

}  // namespace runs
