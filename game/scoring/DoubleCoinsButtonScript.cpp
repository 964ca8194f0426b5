#include "game/scoring/DoubleCoinsButtonScript.h"
