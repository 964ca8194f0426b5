#include "game/pickups/EggToken_.h"
