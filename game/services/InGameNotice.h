#pragma once
// A short line of news at the bottom of the screen, over everything and in the way of nothing: it
// takes no taps and goes by itself after a few seconds ("Progress can't be saved: ..."). A new
// notice replaces the one that is up.
#include <string>
#include <string_view>

#include "engine/core/Component.h"

class InGameNotice : public engine::Component {
    ENGINE_COMPONENT(InGameNotice)
public:
    static constexpr float kSeconds = 5.0f;

    // Nullptr when no scene is running.
    static InGameNotice* Show(std::string_view text);
    // The notice that is up, or nullptr.
    static InGameNotice* Current() { return current_; }
    const std::string& text() const { return text_; }

    void OnUpdate() override;
    void OnDestroy() override;

private:
    static InGameNotice* current_;
    std::string text_;
    float left_ = kSeconds;
};
