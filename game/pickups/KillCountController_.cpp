#include "game/pickups/KillCountController_.h"
