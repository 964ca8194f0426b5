#include "game/shop/ShopController_.h"
