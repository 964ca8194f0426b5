/*
 * Adds GameController_ to its own object as soon as it is created.
 */
#include "game/core/EntryC.h"

#include "engine/core/SceneObject.h"
#include "game/core/GameController_.h"

void EntryC::OnCreate() { object().AddComponent<GameController_>(); }
