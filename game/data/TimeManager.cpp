#include "game/data/TimeManager.h"

engine::RoutineHandle TimeManager::GetTime() { return {}; }
