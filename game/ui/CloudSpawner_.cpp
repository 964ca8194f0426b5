#include "game/ui/CloudSpawner_.h"
