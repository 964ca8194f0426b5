#pragma once
// Turns a parsed recipe into samples at kSampleRate, mono, in full scale (-1..1).

#include <string>
#include <vector>

#include "tools/sfx/Recipe.h"

namespace sfx {

// Fails (with a reason) only for recipes that cannot produce a usable clip: one that renders to
// silence, or one that would clip when normalising is switched off.
bool render(const Recipe& recipe, std::vector<float>& samples, std::string& error);

}  // namespace sfx
