#include "game/shop/SkinController_.h"
