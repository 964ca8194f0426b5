#pragma once
// A scene object that opens its own window: core reaching for SDL, which only input, render and
// audio may use.
#include <SDL.h>
#include <vector>
