/*
 * Keeps the running score and plays it back at the end of the round. CalculateAndDisplayScore_
 * combines elapsed time and kill points into _totalScore_, while the kill methods raise the
 * streak, count kills per streak level and add points. The tally routine rebuilds that total from
 * the seconds and the per-level counts, checks the high score and then pays coins through
 * MoveCoinToMarker. The streak must be raised before a kill's points are added, or the tally and
 * the running score drift apart.
 */
#include "game/scoring/ScoreController_.h"

#include "engine/anim/Animator.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Template.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/routine/Time.h"
#include "engine/ui/TextField.h"
#include "game/core/NullSafe.h"
#include "game/core/StoredComponents_.h"
#include "game/data/ComfortSettings.h"
#include "game/data/DataController_.h"
#include "game/enemies/ObjectPooler_.h"
#include "game/ui/PulseFunctions_.h"
#include <algorithm>
#include <string>

using S = StoredComponents_;

void ScoreController_::OnCreate() {
    _gameTimer_ = 0;
    _gameTimerSeconds_ = 0;
    _killStreak_ = 0;
    _killScore_ = 0;
}

void ScoreController_::OnStart() {
    for (engine::SceneObject* image : StoredComponents_::GameOverScoreImageList_) {
        null_safe::SetActive(image, false);
    }
    null_safe::SetEnabled(StoredComponents_::GameOverTimeText_, false);
    if (StoredComponents_::GameOverImage_) {
        _gameOverAudioSource_ = StoredComponents_::GameOverImage_->GetComponent<engine::AudioSource>();
    }
    if (engine::SceneObject* marker = object().world().Find("GameOverCoinMarker")) _coinTextTransform = &marker->transform();
}

// Adds one frame's time, so it has to run once per frame of the round. Fractions of a second are
// dropped from the score: 75.9 s with 120 kill points gives 195.
void ScoreController_::CalculateAndDisplayScore_() {
    _gameTimer_ += engine::Time::deltaTime();
    _gameTimerSeconds_ = static_cast<int>(_gameTimer_);
    _totalScore_ = _gameTimerSeconds_ + _killScore_;
    if (StoredComponents_::TimerText_ && _totalScore_ != shownScore_) {
        shownScore_ = _totalScore_;
        StoredComponents_::TimerText_->SetText(std::to_string(_totalScore_));
    }
}

void ScoreController_::IncrementKillStreak_() {
    // Kills beyond the fifth stay at level 5 but still count there, so the tally adds up.
    if (_killStreak_ < 5) ++_killStreak_;
    IncreaseKillStreakGameOverCount_();
}

void ScoreController_::IncreaseKillStreakGameOverCount_() {
    // Looking the level up with find keeps a streak of 0 from adding a sixth key, which the tally
    // would take for another level.
    if (auto it = _scoreDictionary_.find(_killStreak_); it != _scoreDictionary_.end()) ++it->second;
}

// A kill at streak 3 earns 30 points, one at streak 0 earns none, and level 5 caps it at 50.
void ScoreController_::IncreaseKillScore_() { _killScore_ += 10 * (_killStreak_ >= 5 ? 5 : _killStreak_); }

bool ScoreController_::CheckHighScore_() {
    // Equalling the old record does not count as a new one.
    if (DataController_::_highScore_ >= _totalScore_) return false;
    DataController_::SetHighScore_(_totalScore_);
    DisplayHighScore_(_totalScore_);
    return true;
}

void ScoreController_::DisplayHighScore_(int highScore_) {
    null_safe::SetText(StoredComponents_::HighScoreText_, std::to_string(highScore_));
}

engine::RoutineHandle ScoreController_::StartGameOverScoreCalculation_() {
    return StartRoutine(GameOverScoreCalculationRoutine_());
}

// Pays for the running total directly, without the tally animation.
engine::RoutineHandle ScoreController_::StartCreateCoinsBasedOnScore() {
    return StartRoutine(CreateCoinsBasedOnScore_(_totalScore_));
}

namespace {

void ShowGameOverScore(int score) {
    null_safe::SetText(StoredComponents_::GameOverScoreText_, std::to_string(score));
}

// "mm:ss" of a whole number of seconds; hours are not shown.
std::string MinutesAndSeconds(int seconds) {
    // Minutes wrap at the hour: 3725 s is 62 minutes and 5 seconds, shown as "02:05".
    const int m = (seconds / 60) % 60;
    const int s = seconds % 60;
    std::string out(5, '0');
    out[0] = static_cast<char>('0' + m / 10);
    out[1] = static_cast<char>('0' + m % 10);
    out[2] = ':';
    out[3] = static_cast<char>('0' + s / 10);
    out[4] = static_cast<char>('0' + s % 10);
    return out;
}

}  // namespace

// Counts the seconds up first, then each streak level's kill points, and only then checks the
// record and pays the coins. The waits between steps make the numbers visibly climb.
engine::Routine ScoreController_::GameOverScoreCalculationRoutine_() {
    ShowGameOverScore(0);
    DisplayHighScore_(DataController_::_highScore_);
    int totalScoreToDisplay_ = 0;
    null_safe::SetText(S::GameOverTimeText_, "Time: " + MinutesAndSeconds(_gameTimerSeconds_));
    PlayDrumRollMiddle_();
    null_safe::SetEnabled(S::GameOverTimeText_, true);

    // Steps by one from zero and stops only on equality, so the timer must not be negative, and it
    // should stand still while this runs.
    while (totalScoreToDisplay_ != _gameTimerSeconds_) {
        ++totalScoreToDisplay_;
        ShowGameOverScore(totalScoreToDisplay_);
        co_await engine::Seconds(0.005f);
    }
    for (std::uint8_t i = 1; i <= _scoreDictionary_.size(); ++i) {
        co_await engine::Seconds(0.2f);
        const std::uint32_t count = _scoreDictionary_[i];
        // Levels start at 1 and the lists at 0; both lists need an entry for each of the five
        // levels, though an entry may be null.
        if (engine::TextField* text = S::GameOverScoreTextList_[i - 1]) text->SetText("x" + std::to_string(count));
        if (engine::SceneObject* image = S::GameOverScoreImageList_[i - 1]) image->SetActive(true);
        // Four kills at level 3 after 75 s give 75 + 4 * 3 * 10 = 195, reached in 40 steps of 3.
        // The added points are a multiple of the level, so the loop below lands exactly on the
        // target.
        const int target_ = totalScoreToDisplay_ + static_cast<int>(count) * i * 10;
        while (totalScoreToDisplay_ != target_) {
            totalScoreToDisplay_ += i;
            ShowGameOverScore(totalScoreToDisplay_);
            co_await engine::Seconds(0.005f);
        }
    }
    PlayDrumRollEnd_();
    co_await engine::Seconds(0.1f);
    // This compares _totalScore_, not the number counted up on screen.
    if (CheckHighScore_()) {
        EnableFireworks_();
        EnableNewHighScoreText_();
        null_safe::PlayAudio(S::HighScoreSound_, 0.7f);
    }
    co_await CreateCoinsBasedOnScore_(totalScoreToDisplay_);
}

void ScoreController_::PlayDrumRollMiddle_() {
    if (!_gameOverAudioSource_) return;
    _gameOverAudioSource_->SetLoop(true);
    _gameOverAudioSource_->SetClip(StoredComponents_::DrumRollMiddleSound_);
    _gameOverAudioSource_->Play();
}

void ScoreController_::PlayDrumRollEnd_() {
    if (!_gameOverAudioSource_) return;
    // The loop set for the middle part is switched off and stopped before the closing sound plays
    // on the same source.
    _gameOverAudioSource_->SetLoop(false);
    _gameOverAudioSource_->Stop();
    null_safe::PlayAudio(_gameOverAudioSource_, StoredComponents_::DrumRollEndSound_, 0.8f);
}

void ScoreController_::EnableFireworks_() {
    // The new-high-score text says it without them.
    if (ComfortSettings::Get().reduceMotion) return;
    if (StoredComponents_::FireworksParticles_) StoredComponents_::FireworksParticles_->Play(true);
    if (StoredComponents_::FireworksParticles2_) StoredComponents_::FireworksParticles2_->Play(true);
}

void ScoreController_::EnableNewHighScoreText_() {
    if (!StoredComponents_::NewHighScoreImage) return;
    if (auto* animator = StoredComponents_::NewHighScoreImage->GetComponent<engine::Animator>()) {
        animator->SetTrigger("EmergeNewHighScoreText");
    }
}

engine::Routine ScoreController_::CreateCoinsBasedOnScore_(int score_) {
    // Whole coins only: 195 points pay 3, and the remaining 45 points are dropped.
    const int coinsEarned_ = score_ / POINTS_PER_COIN;
    if (score_ < 50) co_return;
    // One save when the payment and its last flight are over, not one file write per coin.
    const DataController_::SaveHold hold;
    for (int i = 0; i < coinsEarned_; ++i) {
        // Each flight is its own routine, so several coins can be in the air and this loop ends
        // without waiting for them.
        StartRoutine(MoveGameOverCoinRoutine_(i));
        co_await engine::Seconds(0.2f);
    }
}

engine::Routine ScoreController_::MoveGameOverCoinRoutine_(int zPos) {
    // The payment's save waits for its last coin to land.
    const DataController_::SaveHold hold;
    // The coin's index is its depth; without the score text the flight starts at the origin in x
    // and y.
    engine::Vec3 start{0, 0, static_cast<float>(zPos)};
    if (StoredComponents_::GameOverScoreText_) {
        const engine::Vec3 p = StoredComponents_::GameOverScoreText_->transform().position();
        start.x = p.x;
        start.y = p.y;
    }
    co_await MoveCoinToMarker(start, _coinTextTransform);
}

engine::Routine ScoreController_::MoveCoinToMarker(engine::Vec3 start, const engine::Transform* marker) {
    const engine::Vec3 angles = S::GameOverCoinPrefab ? S::GameOverCoinPrefab->eulerAngles() : engine::Vec3(0, 0, 0);
    engine::SceneObject* newCoin_ = S::ObjectPooler_ ? S::ObjectPooler_->SpawnFromPool("GameOverCoin", start, angles) : nullptr;
    // Without a coin or a destination nothing flies, and nothing is credited for a coin nobody saw.
    if (!newCoin_ || !marker) co_return;
    const engine::Vec3 startMarker_ = newCoin_->transform().position();
    // The length is measured once, while the marker's position is read again every frame, so the
    // coin still heads for a marker that moves.
    const float journeyLength_ = glm::distance(startMarker_, marker->position());
    float distCovered_ = 0;
    float speed_ = 0.2f;
    float fractionOfJourney_ = 0;
    for (;;) {
        distCovered_ += engine::Time::deltaTime() * speed_;
        // A marker on the start itself is reached at once.
        fractionOfJourney_ = journeyLength_ > 0 ? distCovered_ / journeyLength_ : 1.0f;
        // The clamp keeps a long frame from carrying the coin past the marker.
        newCoin_->transform().SetPosition(glm::mix(startMarker_, marker->position(), std::clamp(fractionOfJourney_, 0.0f, 1.0f)));
        // The speed grows with every frame, so the coin starts slowly and accelerates.
        speed_ += 0.2f;
        co_await engine::EndOfFrame();
        // Nine tenths of the way counts as arrival: over a distance of 5 the flight ends once 4.5
        // is covered. The test follows the wait, so the last position is held until the end of
        // that frame.
        if (fractionOfJourney_ >= 0.9f) break;
    }
    null_safe::PlayAudio(S::CoinCollectionSound_, 0.7f);
    // The coin came from the pool, so it is deactivated rather than destroyed.
    newCoin_->SetActive(false);
    DataController_::AddCoins_(1);
}

void ScoreController_::DisplayGameOverScore_() {
    null_safe::SetText(StoredComponents_::GameOverScoreText_, std::to_string(_totalScore_));
}

void ScoreController_::StopPulsingHighScoreText_() {
    if (_textPulseRoutine_) {
        // The pulse is stopped through PulseFunctions_, not through this component. The handle is
        // cleared even when that object is missing, so a second call does nothing.
        if (StoredComponents_::PulseFunctions_) StoredComponents_::PulseFunctions_->StopRoutine(_textPulseRoutine_);
        _textPulseRoutine_ = {};
    }
}
