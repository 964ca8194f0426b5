#include "game/scoring/ScoreController_.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/routine/Time.h"
#include "engine/ui/TextField.h"
#include "game/core/StoredComponents_.h"
#include "game/data/DataController_.h"
#include "game/ui/PulseFunctions_.h"
#include <string>

void ScoreController_::OnCreate() {
    _gameTimer_ = 0;
    _gameTimerSeconds_ = 0;
    _killStreak_ = 0;
    _killScore_ = 0;
}

void ScoreController_::OnStart() {
    for (engine::SceneObject* image : StoredComponents_::GameOverScoreImageList_) {
        if (image) image->SetActive(false);
    }
    if (StoredComponents_::GameOverTimeText_) StoredComponents_::GameOverTimeText_->SetEnabled(false);
    if (StoredComponents_::GameOverImage_) {
        _gameOverAudioSource_ = StoredComponents_::GameOverImage_->GetComponent<engine::AudioSource>();
    }
    if (engine::SceneObject* marker = object().world().Find("GameOverCoinMarker")) _coinTextTransform = &marker->transform();
}

void ScoreController_::CalculateAndDisplayScore_() {
    _gameTimer_ += engine::Time::deltaTime();
    _gameTimerSeconds_ = static_cast<int>(_gameTimer_);
    _totalScore_ = _gameTimerSeconds_ + _killScore_;
    if (StoredComponents_::TimerText_) StoredComponents_::TimerText_->SetText(std::to_string(_totalScore_));
}

void ScoreController_::IncrementKillStreak_() {
    if (_killStreak_ == 5) return;
    ++_killStreak_;
    IncreaseKillStreakGameOverCount_();
}

void ScoreController_::IncreaseKillStreakGameOverCount_() {
    if (auto it = _scoreDictionary_.find(_killStreak_); it != _scoreDictionary_.end()) ++it->second;
}

void ScoreController_::IncreaseKillScore_() { _killScore_ += 10 * (_killStreak_ >= 5 ? 5 : _killStreak_); }

bool ScoreController_::CheckHighScore_() {
    if (DataController_::_highScore_ >= _totalScore_) return false;
    DataController_::SetHighScore_(_totalScore_);
    DisplayHighScore_(_totalScore_);
    return true;
}

void ScoreController_::DisplayHighScore_(int highScore_) {
    if (StoredComponents_::HighScoreText_) StoredComponents_::HighScoreText_->SetText(std::to_string(highScore_));
}

engine::RoutineHandle ScoreController_::StartGameOverScoreCalculation_() { return {}; }

void ScoreController_::DisplayGameOverScore_() {
    if (StoredComponents_::GameOverScoreText_) StoredComponents_::GameOverScoreText_->SetText(std::to_string(_totalScore_));
}

void ScoreController_::StopPulsingHighScoreText_() {
    if (_textPulseRoutine_) {
        if (StoredComponents_::PulseFunctions_) StoredComponents_::PulseFunctions_->StopRoutine(_textPulseRoutine_);
        _textPulseRoutine_ = {};
    }
}
