// Box2D's step timer, built into that library (cmake/Box2D.cmake) in place of its own: that one
// reads the wall clock (gettimeofday) a few times for every island of every step, only to fill the
// world's profile, which the game never reads, and those reads were a sixth of a heavy round's
// physics. Nothing Box2D steps depends on the figures, so every body moves exactly as before; the
// profile reads zero.
#include <box2d/b2_timer.h>

b2Timer::b2Timer() = default;

void b2Timer::Reset() {}

float b2Timer::GetMilliseconds() const { return 0.0f; }
