#pragma once
// A computer player. It plays through the same input path as a person (taps on the screen, the egg
// button, the menu buttons) and looks only at what a person sees: the bird and where it is heading,
// the arrows in flight, the archers and whether their bows are up, the pickups in the sky and the
// egg count. Each frame it weighs a handful of short flight plans (flap now or not, to either side,
// toward a few heights), keeps the one that stays clearest of arrows, the ground and the archers
// while passing through pickups, and drops an egg when one would land on a ready archer.
//
// Everything it keeps is sized once, so a frame of play allocates nothing.
#include <array>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/ui/PointerEvents.h"
#include "game/enemies/ObjectRing.h"

namespace engine {
class Application;
class SceneObject;
}  // namespace engine

namespace runs {

struct RoundResult {
    int round = 0;            // counted from 1
    float seconds = 0;        // survived
    int score = 0;            // seconds plus kill points, when the bird fell
    int kills = 0;
    int coins = 0;            // picked up in the sky
    std::string death;        // "arrow", "ground" or "archer"
    long memoryKb = 0;        // the process's resident memory when the round ended (soak runs)
};

// One line of JSON: {"round": 1, "seconds": 61.5, "score": 91, "kills": 3, "coins": 2, "death": "arrow",
// "memory_kb": 81234}.
std::string ReportLine(const RoundResult& r);

// A headless run of `rounds` bot rounds without --frames stops here and fails: half an hour of
// play a round, far more than any round lasts, so only a bot that is stuck meets it.
constexpr long long kFramesPerBotRound = 30LL * 60 * 60;
constexpr long long FrameBoundForRounds(int rounds) { return (rounds + 1) * kFramesPerBotRound; }

class Bot {
public:
    // The bot's taps and keys mean what they do by default while it plays, whatever controls the
    // player chose (a demo plays on a copy of the player's data folder).
    Bot();
    ~Bot();
    Bot(const Bot&) = delete;
    Bot& operator=(const Bot&) = delete;

    // Looks at this frame's scene and hands the taps it decides on to the front end; call before
    // every frame.
    void Act(engine::Application& app);

    int roundsPlayed() const { return roundsPlayed_; }
    // True for the one call of Act in which a round ended; lastRound() has its figures.
    bool roundEnded() const { return roundEnded_; }
    const RoundResult& lastRound() const { return last_; }
    // The end-of-round screen is up and waits for a button (the round's tally and save are done).
    bool waitingAfterRound() const { return waitingAfterRound_; }
    // The figures of a round still being played when the run stops, its death "none"; false when
    // no round is under way.
    bool CutShort(RoundResult& out);
    // With false the bot leaves the end-of-round screen as it is instead of starting the next round.
    void SetPlayOn(bool playOn) { playOn_ = playOn; }
    // With true the bot takes the continue an end-of-round screen offers (a video, or coins) before
    // it starts the next round.
    void SetContinues(bool continues) { continues_ = continues; }

    // A point of the scene seen on the screen, in pixels from the bottom-left (tests and menus).
    static engine::Vec2 ScreenPointOfElement(const engine::SceneObject& element);

private:
    struct Threat {
        engine::Vec2 position{0, 0};
        engine::Vec2 velocity{0, 0};
    };
    struct Body {
        engine::Vec2 centre{0, 0};
        engine::Vec2 half{0, 0};
        bool ready = false;
    };
    struct Plan {
        int flap = 0;  // 0 none, +1 right, -1 left
        float height = 0;
    };

    void See();
    static float BirdRadius();
    bool TapMenuButton(engine::Application& app);
    bool Visible(const engine::SceneObject* button);
    void Fly(engine::Application& app);
    float Score(const Plan& plan) const;
    bool EggWouldHit() const;
    void Tap(engine::Application& app, engine::Vec2 at);
    void NoteRoundStart();
    void NoteRoundEnd();

    // What is seen this frame.
    engine::Vec2 bird_{0, 0};
    engine::Vec2 birdVelocity_{0, 0};
    bool movingRight_ = true;
    float gravity_ = 9.81f;
    float birdRadius_ = 0;
    std::array<Threat, 96> arrows_{};
    int arrowCount_ = 0;
    // Arrows on a ready bow, as if they left it now at the speed arrows are seen to leave at.
    std::array<Threat, 32> loaded_{};
    int loadedCount_ = 0;
    float launchSpeed_ = 11.0f;
    std::array<Body, 16> archers_{};
    int archerCount_ = 0;
    std::array<engine::Vec2, 48> pickups_{};
    std::array<float, 48> pickupWorth_{};
    int pickupCount_ = 0;
    int eggs_ = 0;
    // The height worth flying at: that of the pickup ahead, else the middle of the sky.
    float preferredHeight_ = 2.0f;

    // Taps: a press is let go on the next frame.
    bool holding_ = false;
    engine::Vec2 heldAt_{0, 0};
    int menuCooldown_ = 0;
    int framesAlive_ = 0;
    int eggCooldown_ = 0;
    std::vector<engine::RaycastResult> hits_;

    // The round being played.
    const void* scene_ = nullptr;
    bool inRound_ = false;
    bool roundEnded_ = false;
    bool waitingAfterRound_ = false;
    bool playOn_ = true;
    bool continues_ = false;
    int roundsPlayed_ = 0;
    int coinsAtStart_ = 0;
    int killsAtStart_ = 0;
    RoundResult last_;
};

}  // namespace runs
