#include "game/enemies/EnemyUpgradeScript_.h"
