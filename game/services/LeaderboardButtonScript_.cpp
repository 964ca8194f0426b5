#include "game/services/LeaderboardButtonScript_.h"

#include <string>
#include <vector>

#include "engine/ui/Button.h"
#include "game/services/InGameDialog.h"
#include "game/ui/MenuButton.h"
#include "platform/BuildSettings.h"
#include "platform/GamesService.h"
#include "platform/Services.h"

void LeaderboardButtonScript_::OnStart() {
    _leaderboardButton_ = menu_button::OwnButton(*this);
    if (_leaderboardButton_) _leaderboardButton_->onClick().AddListener([this] { ClickButton_(); });
}

void LeaderboardButtonScript_::ClickButton_() {
    menu_button::PlayClickSound();
    const platform::ServiceSet& services = platform::Services::Current();
    if (!services.games) return;
    const std::string id = services.settings ? services.settings->LeaderboardId() : std::string();
    services.games->ShowLeaderboard(id, [](const platform::LeaderboardResult& result) {
        std::vector<std::string> lines;
        if (!result.ok) {
            lines.push_back("The leaderboard cannot be shown: " + result.error);
        } else if (result.entries.empty()) {
            lines.push_back("No scores yet.");
        }
        // The ten best fit the dialog.
        for (std::size_t i = 0; i < result.entries.size() && i < 10; ++i) {
            const platform::LeaderboardEntry& e = result.entries[i];
            lines.push_back(std::to_string(e.rank) + ".  " + e.playerName + "  " + std::to_string(e.score) +
                            (e.isLocalPlayer ? "  (you)" : ""));
        }
        InGameDialog::Open("Leaderboard", lines, {{"Close", nullptr}});
    });
}
