#pragma once
// A bird the player has just won (bought in the shop, or the fifth daily reward) gets a moment of
// its own: over everything, the bird grows in front of a burst under "NEW BIRD!", then the reveal
// goes by itself, or at a tap.
#include <string>
#include <string_view>

#include "engine/core/Component.h"

class BirdReveal : public engine::Component {
    ENGINE_COMPONENT(BirdReveal)
public:
    static constexpr float kSeconds = 1.8f;
    // Real-time seconds before a tap may end it, so the tap that won the bird does not.
    static constexpr float kTapAfter = 0.35f;

    // Nullptr when no scene is running. A new reveal replaces the one that is up.
    static BirdReveal* Show(std::string_view skin);
    static BirdReveal* Current() { return current_; }
    const std::string& skin() const { return skin_; }

    void OnUpdate() override;
    void OnDestroy() override;

private:
    static BirdReveal* current_;
    std::string skin_;
    float age_ = 0;
    engine::Transform* grows_ = nullptr;
};
