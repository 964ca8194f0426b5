#pragma once
// Small pictures for sounds that tell the player something: a speaker over the archer that readies
// its bow (gold), shoots (red) or grows stronger (purple). They show while sound effects are muted
// or the "visual sound cues" comfort setting is on, for a second, fading; a few are made when the
// scene starts and handed out in turn, so nothing is made during play.
#include <array>

#include "engine/base/Math.h"
#include "engine/core/Component.h"

namespace engine {
class AudioClip;
class AudioSource;
class SpriteRenderer;
}  // namespace engine

class SoundCues : public engine::Component {
    ENGINE_COMPONENT(SoundCues)
public:
    static constexpr std::size_t kCues = 8;
    static constexpr float kSeconds = 1;

    // Called for every sound the game plays on an object's source.
    static void Heard(const engine::AudioSource& source, const engine::AudioClip& clip);
    // Whether cues show now: sound effects muted, or the setting on.
    static bool Wanted();
    // The cues of the running scene, or nullptr.
    static SoundCues* Current() { return current_; }
    // Cues showing now, and where the last one went up.
    int showing() const;
    engine::Vec3 lastAt() const { return lastAt_; }

    void OnCreate() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    void Show(engine::Vec3 at, engine::Vec4 colour);

    struct Cue {
        engine::SpriteRenderer* sprite = nullptr;
        engine::Vec4 colour{1, 1, 1, 1};
        float left = 0;
    };
    static SoundCues* current_;
    std::array<Cue, kCues> cues_{};
    std::size_t next_ = 0;
    engine::Vec3 lastAt_{0, 0, 0};
};
