#pragma once
// Put in front of every file that builds or includes the physics library (cmake/Box2D.cmake): its
// sinf, cosf, atan2f and expf become the engine's own (engine/base/Trig.h). The C library's headers
// come first, so their declarations keep their names.
#include <math.h>

#include <cmath>

#include "engine/base/Trig.h"

#define sinf flapstrike_sinf
#define cosf flapstrike_cosf
#define atan2f flapstrike_atan2f
#define expf flapstrike_expf
