/*
 * Ties a tap on the collect button to the daily reward: OnStart registers the handler, and each
 * tap starts a routine that plays a sound, waits and then claims.
 */
#include "game/data/CollectRewardsButtonScript.h"

#include "engine/ui/Button.h"
#include "game/core/NullSafe.h"
#include "game/core/StoredComponents_.h"
#include "game/data/DailyRewardManager.h"
#include "game/ui/AudioController_.h"
#include "game/ui/MenuButton.h"

using S = StoredComponents_;

void CollectRewardsButtonScript::OnStart() {
    menu_button::Listen(*this, [this] { ClickButton_(); });
}

void CollectRewardsButtonScript::ClickButton_() { StartRoutine(ClickRoutine()); }

engine::Routine CollectRewardsButtonScript::ClickRoutine() {
    null_safe::PlayAudio(S::PurchaseSound_, 1.0f);
    co_await engine::Seconds(S::ButtonClickDelay);
    // Looked up only after the wait; without a manager the tap claims nothing.
    if (S::DailyRewardManagerScript) S::DailyRewardManagerScript->ClaimReward();
}
