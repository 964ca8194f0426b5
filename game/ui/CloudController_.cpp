#include "game/ui/CloudController_.h"
