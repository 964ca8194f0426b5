#include "game/shop/SkinPurchaseConfirmationCloseButtonScript_.h"
