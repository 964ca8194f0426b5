#include "game/shop/SkinSelectionController_.h"
