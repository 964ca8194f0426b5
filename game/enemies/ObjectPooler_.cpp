/*
 * Builds one ring of hidden copies per tag on the first frame, then serves spawn requests from
 * those rings. A table row gives the tag, the template, the number of copies and the script to
 * attach; the tag is the key that callers pass later. A spawn takes a copy from the head of the
 * ring, places and shows it, and puts it at the tail straight away, so callers have nothing to
 * give back.
 */
#include "game/enemies/ObjectPooler_.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/physics/RigidBody2D.h"
#include "game/core/StoredComponents_.h"
#include "game/enemies/Arrow_.h"
#include "game/enemies/LevelUpTextScript.h"
#include "game/pickups/Collectable_.h"
#include "game/pickups/Egg_.h"
#include "game/player/FlapAirScript_.h"
#include "game/ui/Clouds2_.h"

using S = StoredComponents_;

namespace {

enum class Extra { None, Arrow, Collectable, FlapAir, LevelUpText, Egg, Cloud };

void AddExtra(engine::SceneObject& copy, Extra extra) {
    switch (extra) {
        case Extra::None: break;
        case Extra::Arrow: copy.AddComponent<Arrow_>(); break;
        case Extra::Collectable: copy.AddComponent<Collectable_>(); break;
        case Extra::FlapAir: copy.AddComponent<FlapAirScript_>(); break;
        case Extra::LevelUpText: copy.AddComponent<LevelUpTextScript>(); break;
        case Extra::Egg: copy.AddComponent<Egg_>(); break;
        case Extra::Cloud: copy.AddComponent<Clouds2_>(); break;
    }
}

}  // namespace

void ObjectPooler_::OnStart() { BuildPools(); }

void ObjectPooler_::BuildPools() {
    struct Row {
        const char* tag;
        const engine::Template* objectTemplate;
        int size;
        Extra extra;
    };
    // The template pointers are read here, so they must be stored before this component's first
    // frame.
    const Row rows[] = {
        {"Arrow", S::ArrowPrefab, 300, Extra::Arrow},
        {"EggToken", S::EggTokenHolderPrefab, 13, Extra::Collectable},
        {"LightningEggToken", S::LightningEggTokenPrefab, 13, Extra::Collectable},
        {"Coin", S::CoinPrefab, 13, Extra::Collectable},
        {"FlapAirAnimation", S::AirFlapAnimationObjectPrefab, 40, Extra::FlapAir},
        {"ArrowAirAnimation", S::AirArrowAnimationObjectPrefab, 40, Extra::FlapAir},
        {"EnemyLevelUpText", S::EnemyLevelUpPrefab, 5, Extra::LevelUpText},
        {"KillStreak1Text", S::KillStreak1Prefab, 3, Extra::None},
        {"KillStreak2Text", S::KillStreak2Prefab, 3, Extra::None},
        {"KillStreak3Text", S::KillStreak3Prefab, 3, Extra::None},
        {"KillStreak4Text", S::KillStreak4Prefab, 3, Extra::None},
        {"KillStreak5Text", S::KillStreak5Prefab, 5, Extra::None},
        {"Egg", S::EggPrefab, 30, Extra::Egg},
        {"Cloud1", S::Cloud1Prefab, 3, Extra::Cloud},
        {"Cloud2", S::Cloud2Prefab, 3, Extra::Cloud},
        {"Cloud3", S::Cloud3Prefab, 3, Extra::Cloud},
        {"GameOverCoin", S::GameOverCoinPrefab, 200, Extra::None},
    };
    pools_.clear();
    for (const Row& r : rows) pools_.emplace_back(r.tag, r.objectTemplate, r.size);
    poolDictionary_.clear();
    // The pools were filled from the rows in the same order, so index i means the same entry in
    // both.
    for (std::size_t i = 0; i < pools_.size(); ++i) {
        const Pool_& pool = pools_[i];
        // The ring gets its full size up front, so filling it never makes it grow. A negative size
        // becomes 0, since the cast would turn it into a huge one.
        ObjectRing<engine::SceneObject> queue(static_cast<std::size_t>(pool.Size_ > 0 ? pool.Size_ : 0));
        // A template the registry could not load has been reported there; its pool stays empty.
        if (pool.Template_) {
            for (int n = 0; n < pool.Size_; ++n) {
                engine::SceneObject* copy = engine::Instantiate(*pool.Template_);
                // A failed copy ends the filling; the pool then works with the copies made so far.
                if (!copy) break;
                AddExtra(*copy, rows[i].extra);
                copy->SetActive(false);
                queue.push_back(copy);
            }
        }
        poolDictionary_[pool.Tag_] = std::move(queue);
    }
}

engine::SceneObject* ObjectPooler_::SpawnFromPool(std::string_view tag_, const engine::Vec3& position_,
                                                  const engine::Vec3& rotation_) {
    // An unknown tag leaves the map unchanged with find, where operator[] would add an empty ring
    // for it.
    auto it = poolDictionary_.find(tag_);
    if (it == poolDictionary_.end() || it->second.empty()) return nullptr;
    ObjectRing<engine::SceneObject>& queue = it->second;
    engine::SceneObject* picked = queue.front();
    queue.pop_front();
    if (tag_ == "Arrow") {
        // An arrow that stuck into the bird has lost its body and leaves the pool for good.
        while (picked && !picked->GetComponent<engine::RigidBody2D>()) {
            // Skipped arrows are not put back, so the ring shrinks: if the first of 300 has no
            // body and the second has one, 299 stay in rotation.
            if (queue.empty()) return nullptr;
            picked = queue.front();
            queue.pop_front();
        }
        // Hidden first, so even an arrow still in flight runs its enable hook and starts afresh.
        picked->SetActive(false);
    }
    // Placed before it is shown, so code that runs on enabling already sees the new position and
    // rotation.
    picked->transform().SetPosition(position_);
    picked->transform().SetEulerAngles(rotation_);
    picked->SetActive(true);
    // Back in line while still in use: a pool of 3 hands out its first copy again on the fourth
    // spawn, whether or not that one has finished.
    queue.push_back(picked);
    return picked;
}
