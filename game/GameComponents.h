#pragma once
// The game's component kinds that scene files place by name.
namespace game {
void RegisterGameComponents();
}
