#include "game/pickups/LightningFunctions_.h"

void LightningFunctions_::TriggerLightning_(int) {}
