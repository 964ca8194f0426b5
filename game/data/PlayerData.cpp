/*
 * Builds the starting skin list and gives access to the fields of a save record. The accessors
 * check no ranges and touch no file; a record takes effect when the store copies it in or the save
 * code encodes it. Since the fields are also public, code can bypass these methods, so a rule
 * added to a setter would not hold everywhere.
 */
#include "game/data/PlayerData.h"

// Returns a fresh list on each call, so changing one player's list does not affect the constant
// table.
PurchasedSkinList StartingPurchasedSkinList() {
    PurchasedSkinList list;
    list.reserve(kStartingSkinTable.size());
    // Each name is copied from the table's view into a string of its own, and the table's order is
    // kept because the list is later saved in that order.
    for (const StartingSkin& skin : kStartingSkinTable) list.emplace_back(std::string(skin.name), skin.owned);
    return list;
}

std::int32_t PlayerData::GetHighScore_() const { return _highScore_; }
void PlayerData::SetHighScore_(std::int32_t highScore) { _highScore_ = highScore; }
std::int32_t PlayerData::GetDeathCounter_() const { return _deathCounter_; }
void PlayerData::SetDeathCounter_(std::int32_t deathCounter) { _deathCounter_ = deathCounter; }
std::int32_t PlayerData::GetPlayerCoins_() const { return _playerCoins_; }
void PlayerData::SetPlayerCoins_(std::int32_t playerCoins) { _playerCoins_ = playerCoins; }
std::uint8_t PlayerData::GetIncreaseAdRateCounter_() const { return _increaseAdRateCounter_; }
void PlayerData::SetIncreaseAdRateCounter_(std::uint8_t increaseAdRateCounter) { _increaseAdRateCounter_ = increaseAdRateCounter; }
bool PlayerData::GetHasTutPlayed_() const { return _hasTutPlayed_; }
void PlayerData::SetHasTutPlayed_(bool hasTutPlayed) { _hasTutPlayed_ = hasTutPlayed; }
bool PlayerData::GetIsSFXMuted_() const { return _isSFXMuted_; }
void PlayerData::SetIsSFXMuted_(bool isSFXMuted) { _isSFXMuted_ = isSFXMuted; }
bool PlayerData::GetIsMusicMuted_() const { return _isMusicMuted_; }
void PlayerData::SetIsMusicMuted_(bool isMusicMuted) { _isMusicMuted_ = isMusicMuted; }
bool PlayerData::GetHasSeenConsentForm_() const { return _hasSeenConsentForm_; }
void PlayerData::SetHasSeenConsentForm_(bool hasSeenConsentForm) { _hasSeenConsentForm_ = hasSeenConsentForm; }
bool PlayerData::GetUserPrivacyConsent_() const { return _userPrivacyConsent_; }
void PlayerData::SetUserPrivacyConsent_(bool userPrivacyConsent) { _userPrivacyConsent_ = userPrivacyConsent; }
bool PlayerData::GetHasRequestedReview_() const { return _hasRequestedReview_; }
void PlayerData::SetHasRequestedReview_(bool hasRequestedReview) { _hasRequestedReview_ = hasRequestedReview; }
// Returned by reference to avoid copying the list; the reference is valid as long as this record
// lives, and it shows later changes.
const PurchasedSkinList& PlayerData::GetPurchasedSkinList_() const { return _purchasedSkinList_; }
// Taken by value and moved in: a caller that passes a temporary pays for no copy, and one that
// passes its own list keeps it unchanged.
void PlayerData::SetPurchasedSkinList_(PurchasedSkinList purchasedSkinList) { _purchasedSkinList_ = std::move(purchasedSkinList); }
const std::string& PlayerData::GetSelectedSkin_() const { return _selectedSkin_; }
void PlayerData::SetSelectedSkin_(std::string selectedSkin) { _selectedSkin_ = std::move(selectedSkin); }
const std::string& PlayerData::GetLanguage() const { return _language; }
void PlayerData::SetLanguage(std::string language) { _language = std::move(language); }
std::int32_t PlayerData::GetRoundsPlayed() const { return _roundsPlayed; }
void PlayerData::SetRoundsPlayed(std::int32_t roundsPlayed) { _roundsPlayed = roundsPlayed; }
std::int32_t PlayerData::GetGamesSinceDoubleCoins() const { return _gamesSinceDoubleCoins; }
void PlayerData::SetGamesSinceDoubleCoins(std::int32_t gamesSinceDoubleCoins) { _gamesSinceDoubleCoins = gamesSinceDoubleCoins; }
nrbf::DateTime PlayerData::GetLastDailyRewardClaim() const { return _lastDailyRewardClaim; }
void PlayerData::SetLastDailyRewardClaim(nrbf::DateTime lastDailyRewardClaim) { _lastDailyRewardClaim = lastDailyRewardClaim; }
std::int32_t PlayerData::GetDailyRewardClaims() const { return _dailyRewardClaims; }
void PlayerData::SetDailyRewardClaims(std::int32_t dailyRewardClaims) { _dailyRewardClaims = dailyRewardClaims; }
