#include "game/enemies/LevelUpTextScript.h"
