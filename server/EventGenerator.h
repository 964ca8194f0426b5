#pragma once
// Fills an event store with a made-up but plausible year of play, for measuring the dashboard on a
// store of real size: players who come and go, rounds with survival times, scores and causes of
// death, continues, daily rewards and skins bought.
#include <cstdint>
#include <functional>
#include <string>

namespace server {

class EventStore;

struct GeneratorOptions {
    int players = 100'000;
    int days = 365;
    std::int64_t lastDay = 0;  // days since 1970 of the period's last day
    std::uint64_t seed = 1;
};

struct GeneratorResult {
    std::int64_t events = 0;
    std::int64_t rounds = 0;
};

// False with `error` when the store refuses a batch; `progress` hears of every finished player.
bool GenerateEvents(EventStore& store, const GeneratorOptions& options, GeneratorResult& result, std::string& error,
                    const std::function<void(int player)>& progress = {});

}  // namespace server
