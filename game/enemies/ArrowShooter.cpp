/*
 * Fires one arrow as the component starts and another after each interval, aimed at where the
 * player stands at that moment; without a template or a player a shot is skipped and the loop goes
 * on.
 */
#include "game/enemies/ArrowShooter.h"

#include <cmath>

#include "engine/base/Random.h"
#include "engine/base/Trig.h"
#include "engine/assets/Resources.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/core/World.h"

void ArrowShooter::OnEnable() {
    arrowTemplate = engine::Resources::Load<engine::Template>(kArrowTemplatePath);
    player = object().world().Find("Player");
}

void ArrowShooter::OnStart() { StartRoutine(ShootRoutine()); }

engine::Routine ArrowShooter::ShootRoutine() {
    const engine::Seconds interval(kSecondsBetweenShots);
    for (;;) {
        Shoot();
        co_await interval;
    }
}

void ArrowShooter::Shoot() {
    if (!arrowTemplate || !player) return;
    const engine::Vec3 own = transform().position();
    const engine::Vec3 target = player->transform().position();
    const float error = engine::Random::Range(-kMaxAimError, kMaxAimError);
    // Atan2 measures from the x axis, hence the 90 degrees taken off: a target straight above
    // gives 90 - 90 = 0, one to the right -90, plus the error.
    const float z = error - 90.0f + engine::trig::Atan2(target.y - own.y, target.x - own.x) * engine::kRad2Deg;
    lastShot = engine::Instantiate(*arrowTemplate, own, engine::QuatFromZ(z));
}
