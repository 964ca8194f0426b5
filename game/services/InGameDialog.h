#pragma once
// A small dialog drawn over everything in the current scene in the game's own look: a cream panel
// under a title ribbon with an icon, a few lines of text or a table of ranked rows, and a row of
// buttons. Every button closes the dialog before it acts unless its choice says otherwise. Used
// where a platform service needs the game to show something (the review prompt, the leaderboard,
// the rewarded videos). It is laid out against the 1080-unit-high reference and fits any screen
// from 9:16 to 21:9.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"

namespace engine {
class TextField;
}

class InGameDialog : public engine::Component {
    ENGINE_COMPONENT(InGameDialog)
public:
    struct Choice {
        std::string label;
        std::function<void()> action;
        bool closes = true;  // false: the dialog stays up after the action
    };
    // One ranked row of a table (the leaderboard): rank, name and score; the player's own row stands out.
    struct Row {
        std::string rank;
        std::string name;
        std::string score;
        bool highlight = false;
    };
    struct Look {
        std::string_view icon;  // a sprite of "Art/UI/Common" beside the title; empty for none
        std::vector<Row> table;  // drawn under the lines
    };
    static constexpr std::size_t kMostRows = 10;

    // Nullptr when no scene is running.
    static InGameDialog* Open(std::string_view title, const std::vector<std::string>& lines, std::vector<Choice> choices,
                              const Look& look = {});
    // The dialog that is up, or nullptr.
    static InGameDialog* Current() { return current_; }
    // The back key (Escape) closes the dialog up as its last closing choice would; in that frame
    // the key is the dialog's alone. True while a dialog is up or took the key in this frame.
    static bool HoldsTheBackKey();

    // Closes without choosing (runs no action).
    void Close();
    // Runs the choice's action after closing; false when there is no such choice.
    bool Choose(std::string_view label);
    // Rewrites one of the text lines the dialog was opened with.
    void SetLine(std::size_t index, std::string_view text);
    const std::string& line(std::size_t index) const;
    const std::string& title() const { return title_; }
    // Runs every frame while the dialog is up.
    std::function<void(InGameDialog&)> onUpdate;
    const std::vector<Choice>& choices() const { return choices_; }

    void OnUpdate() override;
    void OnDestroy() override;

private:
    static InGameDialog* current_;
    static unsigned long long backTakenFrame_;
    std::string title_;
    std::vector<Choice> choices_;
    std::vector<engine::TextField*> lines_;
    bool closed_ = false;
};
