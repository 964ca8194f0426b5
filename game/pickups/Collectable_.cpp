#include "game/pickups/Collectable_.h"
