#include "server/EventGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "server/EventStore.h"

namespace server {
namespace {

constexpr std::int64_t kSecondsInADay = 86400;
constexpr const char* kSkins[] = {"DiscoBirdSpriteSheet", "NinjaBirdSpriteSheet", "RobotBirdSpriteSheet", "PirateBirdSpriteSheet",
                                  "ZombieBirdSpriteSheet", "GoldBirdSpriteSheet"};
constexpr int kMilestones[] = {1, 5, 10, 20, 30, 40, 50};
constexpr std::size_t kBatch = 50'000;

std::string Hex(std::uint64_t v, int digits) {
    char text[40];
    std::snprintf(text, sizeof text, "%0*llx", digits, static_cast<unsigned long long>(v));
    return text;
}

}  // namespace

bool GenerateEvents(EventStore& store, const GeneratorOptions& options, GeneratorResult& result, std::string& error,
                    const std::function<void(int player)>& progress) {
    std::mt19937_64 random(options.seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::lognormal_distribution<double> survival(std::log(35.0), 0.8);
    std::geometric_distribution<int> moreDays(0.18);     // mean a little over five days of play
    std::poisson_distribution<int> moreRounds(3.0);      // four rounds a day on average
    std::vector<std::pair<std::string, ValidEvent>> batch;
    batch.reserve(kBatch + 256);
    result = GeneratorResult{};
    const std::int64_t firstDay = options.lastDay - options.days + 1;

    for (int p = 0; p < options.players; ++p) {
        const std::string player = Hex(options.seed * 1'000'003ULL + static_cast<std::uint64_t>(p), 32);
        std::uint64_t uid = 0;
        auto add = [&](std::int64_t at, const char* name, nlohmann::json params = nlohmann::json::object()) {
            batch.push_back({player, ValidEvent{Hex(++uid, 16), at, name, params.dump()}});
        };
        std::int64_t day = firstDay + static_cast<std::int64_t>(unit(random) * options.days);
        const int activeDays = 1 + moreDays(random);
        int rounds = 0, best = 0, streak = 0;
        std::int64_t previousDay = -1;
        for (int d = 0; d < activeDays && day <= options.lastDay; ++d) {
            std::int64_t at = day * kSecondsInADay + static_cast<std::int64_t>(unit(random) * 20 * 3600);
            streak = previousDay == day - 1 ? streak + 1 : 0;
            previousDay = day;
            add(at, "DailyRewardClaimed", {{"day", streak % 5 + 1}});
            const int today = 1 + moreRounds(random);
            for (int r = 0; r < today; ++r) {
                const int seconds = std::min(3000, static_cast<int>(survival(random)));
                const int kills = static_cast<int>(seconds / 12.0 * unit(random));
                const int score = seconds + kills * 8;
                const double c = unit(random);
                const char* cause = c < 0.62 ? "arrow" : c < 0.87 ? "ground" : "archer";
                at += seconds + 20;
                add(at, "GameTime", {{"gameTime", seconds}, {"score", score}, {"kills", kills}, {"cause", cause}});
                ++rounds;
                ++result.rounds;
                if (std::find(std::begin(kMilestones), std::end(kMilestones), rounds) != std::end(kMilestones)) {
                    add(at, ("RoundsPlayed" + std::to_string(rounds)).c_str());
                }
                if (score > best) {
                    best = score;
                    add(at, "NewHighScore", {{"highScore", score}});
                    add(at, score > 800 ? "HighScoreAbove800" : score > 500 ? "HighScoreAbove500" : score > 200 ? "HighScoreAbove200" : "HighScoreLessThan200");
                }
                if (rounds >= 3 && unit(random) < 0.5) {
                    add(at, "ContinueOffered");
                    if (unit(random) < 0.25) {
                        const bool video = unit(random) < 0.7;
                        add(at + 1, video ? "AdContinue" : "CoinContinue");
                        if (unit(random) < 0.9) add(at + 3, "ContinuePaid", {{"with", video ? "video" : "coins"}});
                    }
                }
            }
            if (unit(random) < 0.06) add(at + 30, ("PurchasedSkin" + std::string(kSkins[random() % std::size(kSkins)])).c_str());
            day += 1 + static_cast<std::int64_t>(unit(random) < 0.6 ? 0 : unit(random) * 20);
        }
        if (batch.size() >= kBatch || p + 1 == options.players) {
            result.events += static_cast<std::int64_t>(batch.size());
            if (!store.BulkAdd(batch, error)) return false;
            batch.clear();
        }
        if (progress) progress(p + 1);
    }
    return true;
}

}  // namespace server
