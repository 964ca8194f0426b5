/*
 * Shows how far the reward calendar has come and pays out its steps, driven by the claim count in
 * DataController_: 0 to 4 is the index of the next reward, 5 means all are taken. OnCreate finds
 * the day panels, which SetUpRewards needs to grey the claimed ones and highlight the next.
 * CheckIfRewardedCanvasSholdBeDisplayed compares the stored claim time with server time;
 * ClaimReward grants the step, stores the new count and time and closes the menu.
 */
#include "game/data/DailyRewardManager.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "game/core/StoredComponents_.h"
#include "game/data/DataController_.h"
#include "game/data/TimeManager.h"
#include "game/shop/BirdReveal.h"
#include "game/shop/SkinController_.h"
#include "game/shop/SkinSelectionController_.h"
#include "game/ui/UIController_.h"
#include "platform/Analytics.h"
#include "platform/Services.h"

using S = StoredComponents_;

namespace {

constexpr std::int64_t kTicksPerDay = 24LL * 60 * 60 * nrbf::DateTime::kTicksPerSecond;
const engine::Vec4 kCollectedGrey{180.0f / 255.0f, 180.0f / 255.0f, 180.0f / 255.0f, 1.0f};
// Indexed by the claim count, 0 to 3. The fifth step gives the skin, so it has no entry here.
constexpr int kCoinRewards[] = {10, 20, 50, 100};

// Gives null when the panel, the child or its image is missing, and the two helpers below then do
// nothing.
engine::Image* ChildImage(engine::SceneObject* panel, std::string_view child) {
    if (!panel) return nullptr;
    engine::Transform* t = panel->transform().Find(child);
    return t ? t->object().GetComponent<engine::Image>() : nullptr;
}

void EnableImage(engine::SceneObject* panel, std::string_view child, bool on) {
    if (engine::Image* image = ChildImage(panel, child)) image->SetEnabled(on);
}

void TintImage(engine::SceneObject* panel, std::string_view child, const engine::Vec4& colour) {
    if (engine::Image* image = ChildImage(panel, child)) image->SetColor(colour);
}

}  // namespace

void DailyRewardManager::OnCreate() {
    engine::World& world = object().world();
    _day1Image = world.Find("Day1RewardImage");
    _day2Image = world.Find("Day2RewardImage");
    _day3Image = world.Find("Day3RewardImage");
    _day4Image = world.Find("Day4RewardImage");
    _day5Image = world.Find("Day5RewardImage");
    // Must stay in day order, because the claim count is used as the index.
    _rewardObjectList = {_day1Image, _day2Image, _day3Image, _day4Image, _day5Image};
}

bool DailyRewardManager::CheckIfRewardedCanvasSholdBeDisplayed() {
    // A negative count comes only from a damaged save; there is no panel to offer for it.
    if (DataController_::_dailyRewardClaims > 4 || DataController_::_dailyRewardClaims < 0) return false;
    const TimeManager* time = S::TimeManagerScript;
    // Without a fetched server time there is nothing to compare, so no reward is offered.
    if (!time || !time->GetWasTimeRetrived()) return false;
    // Elapsed server time, not a change of calendar date; a clock that went back gives nothing.
    return time->GetCurrentDateTime().ticks - DataController_::_lastDailyRewardClaim.ticks >= kTicksPerDay;
}

void DailyRewardManager::SetUpRewards() {
    const int claims = DataController_::_dailyRewardClaims;
    if (claims > 4 || claims < 0) return;
    // With 2 claims, panels 0 and 1 are greyed and panel 2, the third day, is highlighted.
    DisableRewardImagesStatus(claims);
    engine::SceneObject* next = _rewardObjectList[static_cast<std::size_t>(claims)];
    EnableImage(next, "NormalImage", false);
    EnableImage(next, "HighLightedImage", true);
}

void DailyRewardManager::DisableRewardImagesStatus(int numberOfRewards) {
    // The second bound keeps a count above five inside the list.
    for (int i = 0; i < numberOfRewards && i < kRewardCount; ++i) {
        engine::SceneObject* panel = _rewardObjectList[static_cast<std::size_t>(i)];
        EnableImage(panel, "CollectedImage", true);
        for (std::string_view child : {"RewardText", "RewardImage", "DayTitle", "NormalImage"}) {
            TintImage(panel, child, kCollectedGrey);
        }
    }
}

void DailyRewardManager::ClaimReward() {
    // Read once, because the setters below change the stored count while the log and the branches
    // must all judge the step being claimed.
    const int claims = DataController_::_dailyRewardClaims;
    // The claim is stamped with the server time fetched when the scene started, not the tap's time.
    const nrbf::DateTime claimTime = S::TimeManagerScript ? S::TimeManagerScript->GetCurrentDateTime() : nrbf::DateTime{};
    if (claims >= 0 && claims <= 4) {
        if (platform::Analytics* analytics = platform::Services::Current().analytics) {
            // Days are logged from 1, so a count of 0 is day 1.
            analytics->LogEvent("DailyRewardClaimed", {{"day", static_cast<std::int64_t>(claims + 1)}});
        }
    }
    if (claims >= 0 && claims <= 2) {
        // With a count of 1 this adds 20 coins, and the next line stores 2.
        DataController_::AddCoins_(kCoinRewards[claims]);
        DataController_::SetDailyRewardClaims(claims + 1);
        DataController_::SetDailyRewardDateTime(claimTime);
    } else if (claims == 3) {
        DataController_::AddCoins_(kCoinRewards[claims]);
        DataController_::SetDailyRewardDateTime(claimTime);
        DataController_::SetDailyRewardClaims(4);
    } else if (claims == 4) {
        DataController_::AddSkinToPurchasedSkins_(kRewardSkin);
        if (S::SkinSelectionController_) S::SkinSelectionController_->ActivatePurchasedSkinButton_(kRewardSkin);
        if (S::SkinControllerScript_) S::SkinControllerScript_->SetSpriteSheetName_(kRewardSkin);
        DataController_::SetDailyRewardDateTime(claimTime);
        DataController_::SetDailyRewardClaims(5);
        BirdReveal::Show(kRewardSkin);
    }
    // Runs whatever the count, so the menu closes even when there was nothing left to grant.
    if (S::UIController_) S::UIController_->DeactivateDailyRewardsMenu();
}
