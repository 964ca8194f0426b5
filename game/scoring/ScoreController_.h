#pragma once
// The score of the running round (whole seconds survived plus kill points that grow with the kill
// streak) and, at the round's end, its tally on the end-of-round screen.
#include <cstdint>
#include <map>

#include "engine/core/Component.h"
#include "engine/base/Math.h"

namespace engine {
class AudioSource;
class Transform;
}  // namespace engine

class ScoreController_ : public engine::Component {
    ENGINE_COMPONENT(ScoreController_)
public:
    static constexpr int POINTS_PER_COIN = 50;

    float _gameTimer_ = 0;
    int _gameTimerSeconds_ = 0;
    engine::RoutineHandle _textPulseRoutine_;
    std::uint8_t _killStreak_ = 0;
    int _killScore_ = 0;
    int _totalScore_ = 0;
    engine::AudioSource* _gameOverAudioSource_ = nullptr;
    // Kills made at each streak level 1..5; the five keys never change.
    std::map<std::uint8_t, std::uint32_t> _scoreDictionary_{{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}};
    engine::Transform* _coinTextTransform = nullptr;

    void CalculateAndDisplayScore_();
    void IncrementKillStreak_();
    void IncreaseKillStreakGameOverCount_();
    void IncreaseKillScore_();
    void ResetKillStreak_() { _killStreak_ = 0; }
    std::uint8_t GetKillStreak_() const { return _killStreak_; }
    int GetCurrentScore_() const { return _totalScore_; }
    int GetGameTime_() const { return _gameTimerSeconds_; }
    bool CheckHighScore_();
    void DisplayHighScore_(int highScore_);
    engine::RoutineHandle StartGameOverScoreCalculation_();
    engine::RoutineHandle StartCreateCoinsBasedOnScore();
    void DisplayGameOverScore_();
    void StopPulsingHighScoreText_();

    void OnCreate() override;
    void OnStart() override;

    // One flying coin from a start to a marker, credited on arrival (the tally's and the double-coins
    // offer's); a routine of whichever component starts it.
    static engine::Routine MoveCoinToMarker(engine::Vec3 start, const engine::Transform* marker);

private:
    void PlayDrumRollMiddle_();
    void PlayDrumRollEnd_();
    void EnableFireworks_();
    void EnableNewHighScoreText_();
    engine::Routine GameOverScoreCalculationRoutine_();
    engine::Routine CreateCoinsBasedOnScore_(int score_);
    engine::Routine MoveGameOverCoinRoutine_(int zPos);

    // What the in-round text shows, so the text is rebuilt only when the score changes.
    int shownScore_ = -1;
};
