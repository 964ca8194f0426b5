#pragma once
// A small dialog drawn over everything in the current scene: a title, a few lines of text and a
// row of buttons. Every button closes the dialog before it acts. Used where a platform service
// needs the game to show something (the review prompt, the leaderboard).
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

    // Nullptr when no scene is running.
    static InGameDialog* Open(std::string_view title, const std::vector<std::string>& lines, std::vector<Choice> choices);
    // The dialog that is up, or nullptr.
    static InGameDialog* Current() { return current_; }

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
    std::string title_;
    std::vector<Choice> choices_;
    std::vector<engine::TextField*> lines_;
    bool closed_ = false;
};
