/*
 * Adds DataController_ to its own object as soon as it is created.
 */
#include "game/core/EntryD.h"

#include "engine/core/SceneObject.h"
#include "game/data/DataController_.h"

void EntryD::OnCreate() { object().AddComponent<DataController_>(); }
