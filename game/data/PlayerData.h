#pragma once
// The serialisable copy of the player's persistent progress: what the save file holds, member for
// member, in the order the file lists them. Plain values only; the store copies its fields in before
// a save and out after a load.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/nrbf/Records.h"

// Skin name (a sprite-sheet name) to owned, in the order the keys were first added.
using PurchasedSkinList = std::vector<std::pair<std::string, bool>>;

struct StartingSkin {
    std::string_view name;
    bool owned;
};

// The skins a new player's store starts with, in insertion order.
inline constexpr std::array<StartingSkin, 14> kStartingSkinTable{{
    {"DefaultBirdSpriteSheet", true},
    {"DiscoBirdSpriteSheet", false},
    {"SirBirdSpriteSheet", false},
    {"NinjaBirdSpriteSheet", false},
    {"PirateBirdSpriteSheet", false},
    {"ArmyBirdSpriteSheet", false},
    {"AviatorBirdSpriteSheet", false},
    {"GradBirdSpriteSheet", false},
    {"DoctorBirdSpriteSheet", true},
    {"NudeBirdSpriteSheet", false},
    {"PunkBirdSpriteSheet", false},
    {"WizardBirdSpriteSheet", false},
    {"PrincessBirdSpriteSheet", false},
    {"KingBirdSpriteSheet", true},
}};

PurchasedSkinList StartingPurchasedSkinList();

// The languages the game has translations for (sheets of Art/UI/Translations), the first the default.
inline constexpr std::array<std::string_view, 1> kLanguages{{"english"}};

// The members in file order: MEMBER(type, member, the store's static field it copies).
#define PLAYER_DATA_MEMBERS(MEMBER)                                        \
    MEMBER(std::int32_t, _highScore_, _highScore_)                         \
    MEMBER(std::int32_t, _deathCounter_, _deathCounter_)                   \
    MEMBER(std::int32_t, _playerCoins_, _playerCoins_)                     \
    MEMBER(std::uint8_t, _increaseAdRateCounter_, _increaseAdRateCounter_) \
    MEMBER(bool, _hasTutPlayed_, _hasTutPlayed_)                           \
    MEMBER(bool, _isSFXMuted_, _isSFXMuted_)                               \
    MEMBER(bool, _isMusicMuted_, _isMusicMuted_)                           \
    MEMBER(bool, _hasSeenConsentForm_, _hasSeenConsentForm_)               \
    MEMBER(bool, _userPrivacyConsent_, _userPrivacyConsent_)               \
    MEMBER(bool, _hasRequestedReview_, _hasRequestedReview_)               \
    MEMBER(PurchasedSkinList, _purchasedSkinList_, _purchasedSkins_)       \
    MEMBER(std::string, _selectedSkin_, _selectedSkin_)                    \
    MEMBER(std::string, _language, _language)                              \
    MEMBER(std::int32_t, _roundsPlayed, _roundsPlayed)                     \
    MEMBER(std::int32_t, _gamesSinceDoubleCoins, _gamesSinceDoubleCoins)   \
    MEMBER(nrbf::DateTime, _lastDailyRewardClaim, _lastDailyRewardClaim)   \
    MEMBER(std::int32_t, _dailyRewardClaims, _dailyRewardClaims)

class PlayerData {
public:
    // A fresh record: every member zero, false or empty.
#define PLAYER_DATA_DECLARE(Type, Member, StoreField) Type Member{};
    PLAYER_DATA_MEMBERS(PLAYER_DATA_DECLARE)
#undef PLAYER_DATA_DECLARE

    std::int32_t GetHighScore_() const;
    void SetHighScore_(std::int32_t highScore);
    std::int32_t GetDeathCounter_() const;
    void SetDeathCounter_(std::int32_t deathCounter);
    std::int32_t GetPlayerCoins_() const;
    void SetPlayerCoins_(std::int32_t playerCoins);
    std::uint8_t GetIncreaseAdRateCounter_() const;
    void SetIncreaseAdRateCounter_(std::uint8_t increaseAdRateCounter);
    bool GetHasTutPlayed_() const;
    void SetHasTutPlayed_(bool hasTutPlayed);
    bool GetIsSFXMuted_() const;
    void SetIsSFXMuted_(bool isSFXMuted);
    bool GetIsMusicMuted_() const;
    void SetIsMusicMuted_(bool isMusicMuted);
    bool GetHasSeenConsentForm_() const;
    void SetHasSeenConsentForm_(bool hasSeenConsentForm);
    bool GetUserPrivacyConsent_() const;
    void SetUserPrivacyConsent_(bool userPrivacyConsent);
    bool GetHasRequestedReview_() const;
    void SetHasRequestedReview_(bool hasRequestedReview);
    const PurchasedSkinList& GetPurchasedSkinList_() const;
    void SetPurchasedSkinList_(PurchasedSkinList purchasedSkinList);
    const std::string& GetSelectedSkin_() const;
    void SetSelectedSkin_(std::string selectedSkin);
    const std::string& GetLanguage() const;
    void SetLanguage(std::string language);
    std::int32_t GetRoundsPlayed() const;
    void SetRoundsPlayed(std::int32_t roundsPlayed);
    std::int32_t GetGamesSinceDoubleCoins() const;
    void SetGamesSinceDoubleCoins(std::int32_t gamesSinceDoubleCoins);
    nrbf::DateTime GetLastDailyRewardClaim() const;
    void SetLastDailyRewardClaim(nrbf::DateTime lastDailyRewardClaim);
    std::int32_t GetDailyRewardClaims() const;
    void SetDailyRewardClaims(std::int32_t dailyRewardClaims);

    friend bool operator==(const PlayerData&, const PlayerData&) = default;
};
