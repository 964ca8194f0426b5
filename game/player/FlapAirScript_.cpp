/*
 * Starts the timer at each enabling rather than once at creation, so a puff reused from its pool
 * hides itself again.
 */
#include "game/player/FlapAirScript_.h"

#include "engine/core/SceneObject.h"

void FlapAirScript_::OnEnable() { StartRoutine(DeactivateObject_()); }

engine::Routine FlapAirScript_::DeactivateObject_() {
    co_await engine::Seconds(kSecondsShown);
    object().SetActive(false);
}
