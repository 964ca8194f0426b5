#pragma once
// The operator's dashboard: the game's analytics for a chosen period as plots drawn here as SVG,
// behind the operator's token (never known to the game). The figures come from the store's daily
// sums, so a year of events from many players reads in milliseconds.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "server/EventStore.h"
#include "server/PersonalData.h"

namespace server {

// A `flapstrike-sim --csv` run of the tuning the players have, to set beside their figures.
struct SimulatorRun {
    std::string tuning;
    int rounds = 0;
    struct Spread {
        double p10 = 0, p25 = 0, median = 0, p75 = 0, p90 = 0, mean = 0;
    };
    Spread survival, score;
    std::map<std::string, double> deathShares;  // cause -> share of the rounds
};
// The first tuning of the CSV; false with `error` when it is not one.
bool ReadSimulatorCsv(const std::filesystem::path& file, SimulatorRun& out, std::string& error);

// Percentiles and mean of a distribution given as counts per bucket (bucket value -> count), the
// way flapstrike-sim takes them from single rounds; `sum` is the exact total of the values.
SimulatorRun::Spread SpreadOfCounts(const std::map<std::int64_t, std::int64_t>& counts, double sum);

struct DashboardAccess {
    std::string token;  // empty: the dashboard is off
    // The cookie a login sets: when it expires and a keyed hash of that time.
    static std::string Cookie(std::string_view token, std::int64_t expires);
    // A request carrying the token (Authorization: Bearer) or a live login cookie.
    bool Allows(std::string_view authorization, std::string_view cookieHeader, std::int64_t now) const;
};
constexpr std::int64_t kDashboardLoginSeconds = 12 * 3600;
constexpr const char* kDashboardCookie = "flapstrike_dashboard";

// Reads the operator token from `file` (its first line), making the file with a new random token,
// readable by its owner only, when it does not exist. False with `error` otherwise.
bool LoadOperatorToken(const std::filesystem::path& file, std::string& token, bool& made, std::string& error);

// GET /dashboard/?from=YYYY-MM-DD&to=YYYY-MM-DD (the last 30 days by default).
PageAnswer DashboardPage(EventStore& store, std::string_view from, std::string_view to, const SimulatorRun* sim,
                         std::int64_t now);
PageAnswer DashboardLoginPage(std::string_view error, int status);

// Days since 1970 <-> "YYYY-MM-DD"; false for anything else.
bool ParseDay(std::string_view text, std::int64_t& day);
std::string DayText(std::int64_t day);

}  // namespace server
