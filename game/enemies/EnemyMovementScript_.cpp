#include "game/enemies/EnemyMovementScript_.h"
