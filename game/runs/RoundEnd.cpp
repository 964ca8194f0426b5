/*
 * Holds one replaceable callback and passes round scores to it; an empty one is skipped, as
 * calling it would throw.
 */
#include "game/runs/RoundEnd.h"

#include <utility>

namespace runs {
namespace {
RoundEndListener& Listener() {
    static RoundEndListener listener;
    return listener;
}
}  // namespace

void SetRoundEndListener(RoundEndListener listener) { Listener() = std::move(listener); }

void NotifyRoundEnd(int score) {
    if (Listener()) Listener()(score);
}

}  // namespace runs
