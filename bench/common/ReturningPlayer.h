#pragma once
// The game as its benchmarks start it: a player past the first launch (consent given, tutorial
// played, the day's rewards taken), so that no first-launch screen stands between the start and the
// figures, and the built content at the screen size and seed every figure is taken at. For the
// benchmarks of the game itself (flapstrike_bench_game_support).
#include <filesystem>

#include "engine/app/Application.h"

namespace bench {

// Makes `data` the game's data folder, with that player saved in it; only errors are logged.
void SaveReturningPlayer(const std::filesystem::path& data);

// 1920x1080, the built content, seed 7.
engine::AppConfig GameConfig();

}  // namespace bench
