#pragma once
// A widget that plays its own clips: ui reaching across to anim, the way anim already uses ui.
#include "engine/anim/Animator.h"
