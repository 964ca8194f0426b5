#include "game/ui/Clouds2_.h"
