#include "game/data/CollectRewardsButtonScript.h"
