#include "game/data/DailyRewardManager.h"
