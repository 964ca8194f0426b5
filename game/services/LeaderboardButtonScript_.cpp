/*
 * A tap asks the current games service for the leaderboard and turns the answer into an in-game
 * dialog of text lines and ranked rows. Without a games service the tap only makes its sound. The
 * answer's callback captures nothing, so it does not depend on this button still existing when it
 * runs.
 */
#include "game/services/LeaderboardButtonScript_.h"

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "game/services/InGameDialog.h"
#include "game/ui/MenuButton.h"
#include "platform/BuildSettings.h"
#include "platform/GamesService.h"
#include "platform/Services.h"

void LeaderboardButtonScript_::OnStart() {
    _leaderboardButton_ = menu_button::Listen(*this, [this] { ClickButton_(); });
}

void LeaderboardButtonScript_::ClickButton_() {
    menu_button::PlayClickSound();
    const platform::ServiceSet& services = platform::Services::Current();
    if (!services.games) return;
    const std::string id = services.settings ? services.settings->LeaderboardId() : std::string();
    services.games->ShowLeaderboard(id, [](const platform::LeaderboardResult& result) {
        std::vector<std::string> lines;
        InGameDialog::Look look;
        look.icon = "LeaderboardIcon";
        if (!result.ok) {
            engine::Log::Info("The leaderboard cannot be shown: " + result.error);
            lines.push_back("The leaderboard cannot be shown now.");
        } else {
            if (!result.notice.empty()) lines.push_back(result.notice);
            // A notice and this line can appear together, the notice first; when there are entries
            // the table takes this line's place.
            if (result.entries.empty()) lines.push_back("No scores yet.");
        }
        // The ten best fit the dialog.
        for (std::size_t i = 0; i < result.entries.size() && i < InGameDialog::kMostRows; ++i) {
            const platform::LeaderboardEntry& e = result.entries[i];
            // The last value is the row's highlight flag, so the player's own row is marked both
            // in its name and in its look.
            look.table.push_back({std::to_string(e.rank), e.isLocalPlayer ? e.playerName + " (you)" : e.playerName,
                                  std::to_string(e.score), e.isLocalPlayer});
        }
        InGameDialog::Open("Leaderboard", lines, {{"Close", nullptr}}, look);
    });
}
