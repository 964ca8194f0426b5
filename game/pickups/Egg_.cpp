#include "game/pickups/Egg_.h"
