#include "game/ui/TutorialController_.h"
