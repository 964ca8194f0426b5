// A service that calls into the game.
#include "game/core/GameController_.h"
