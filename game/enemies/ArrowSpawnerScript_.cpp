/*
 * Takes an arrow from the pool at the bow's place, turned off its line by a random error, and
 * hangs it on the bow.
 */
#include "game/enemies/ArrowSpawnerScript_.h"

#include "engine/app/Random.h"
#include "engine/core/SceneObject.h"
#include "game/core/StoredComponents_.h"
#include "game/enemies/ObjectPooler_.h"

engine::SceneObject* ArrowSpawnerScript_::SpawnArrow_(engine::Transform& parentTransform_) {
    ObjectPooler_* pooler = StoredComponents_::ObjectPooler_;
    if (!pooler) return nullptr;
    const float error = engine::Random::Range(-kMaxAimError, kMaxAimError);
    const engine::Vec3 bowPosition = parentTransform_.position();
    const engine::Vec3 bowAngles = parentTransform_.eulerAngles();
    engine::SceneObject* arrow =
        pooler->SpawnFromPool("Arrow", engine::Vec3(bowPosition.x, bowPosition.y, bowPosition.z - kArrowDepthOnBow),
                              engine::Vec3(bowAngles.x, bowAngles.y, bowAngles.z + error));
    if (!arrow) return nullptr;
    engine::Transform& t = arrow->transform();
    t.SetParent(&parentTransform_);
    // The height is added in the bow's own axes, so it must follow SetParent; added to the world
    // position, it would put the arrow beside a tilted bow.
    engine::Vec3 local = t.localPosition();
    local.y += kArrowHeightOnBow;
    t.SetLocalPosition(local);
    return arrow;
}
