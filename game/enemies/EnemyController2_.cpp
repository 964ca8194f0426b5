#include "game/enemies/EnemyController2_.h"

void EnemyController2_::StartActivateBowMethod_() {}

bool EnemyController2_::KillEnemy_() { return false; }
