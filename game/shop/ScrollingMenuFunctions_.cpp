#include "game/shop/ScrollingMenuFunctions_.h"
