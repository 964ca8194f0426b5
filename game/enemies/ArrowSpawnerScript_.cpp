#include "game/enemies/ArrowSpawnerScript_.h"
