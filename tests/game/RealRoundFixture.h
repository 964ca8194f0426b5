#pragma once
// The game scene as the build made it, with a player past the first launch, for the egg, pickup and
// round scenarios: rounds started by a real first tap, a bird the test can hold in the sky, and
// looks at pools and animators.
#include <string_view>
#include <vector>

#include "GameSceneFixture.h"
#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/RigidBody2D.h"
#include "game/core/GameController_.h"
#include "game/core/StoredComponents_.h"
#include "game/enemies/EnemyController2_.h"
#include "game/enemies/EnemySpawner_.h"
#include "game/enemies/ObjectPooler_.h"
#include "game/player/PlayerControls_.h"

class RealRound : public GameSceneFixture {
protected:
    using S = StoredComponents_;

    void LaunchGame(int coins = 0) {
        PlayerPastFirstLaunch(coins);
        LaunchBuiltContent("Game");
        Frames(2);
        Seconds(1.2f);  // the fade panel takes taps while the scene fades in
    }
    // The round begins with the first tap in the open sky; the bird then floats without gravity
    // until the test lets it fall.
    void StartRound() {
        S::GameController_->StartGame_();
        Seconds(0.3f);
        Tap(kWidth * 0.7f, kHeight * 0.55f);
        ASSERT_TRUE(S::GameController_->_gameStarted_);
        bird().SetPlayerGravity_(0);
        HoldBird(bird().transform().position(), true);
    }
    PlayerControls_& bird() { return *S::PlayerControlsScript_; }
    // Puts the bird at rest at a point, facing one way.
    void HoldBird(engine::Vec3 at, bool movingRight) {
        bird()._isMovingRight_ = movingRight;
        bird()._playerRB_->SetPosition({at.x, at.y});
        bird()._playerRB_->SetVelocity({0, 0});
        S::Player_->transform().SetPosition(at);
    }
    // Gravity back on; the round ends when the bird hits the ground.
    void LetTheBirdFallToItsDeath() {
        bird().SetPlayerGravity_(1);
        bird()._playerRB_->WakeUp();
        for (int i = 0; i < 600 && S::GameController_->_gameStarted_; ++i) Frames(1);
        ASSERT_FALSE(S::GameController_->_gameStarted_);
    }
    // Stops the round's own archer rhythm, so the test decides which archers rise.
    void ArchersOnlyByHand() { S::EnemySpawnerScript_->StopSpawningEnemies_(); }
    // One more archer activated by the spawner; returned once its bow is ready.
    engine::SceneObject* RiseArcher(bool waitUntilReady = true) {
        S::EnemySpawnerScript_->SpawnEnemy_();
        engine::SceneObject* archer = S::EnemySpawnerScript_->_activatedEnemyList_.back();
        for (int i = 0; waitUntilReady && i < 300 && !ControllerOf(archer).GetBowStatus_(); ++i) Frames(1);
        return archer;
    }
    static EnemyController2_& ControllerOf(engine::SceneObject* archer) { return *archer->GetComponent<EnemyController2_>(); }
    std::vector<engine::SceneObject*> ActiveCopies(std::string_view pool) const {
        std::vector<engine::SceneObject*> out;
        for (engine::SceneObject* o : S::ObjectPooler_->poolDictionary_.at(std::string(pool))) {
            if (o->activeSelf()) out.push_back(o);
        }
        return out;
    }
    static bool InState(const engine::Animator* animator, std::string_view state) {
        if (!animator) return false;
        for (int layer = 0; layer < animator->layerCount(); ++layer) {
            if (animator->GetCurrentAnimatorStateInfo(layer).IsName(state)) return true;
        }
        return false;
    }
    static engine::Animator* AnimatorOf(const engine::SceneObject* o) { return o ? o->GetComponent<engine::Animator>() : nullptr; }
};
