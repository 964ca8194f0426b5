#pragma once
// The player's progress in memory: static fields every component reads, written back to the save
// file whenever a persistent value changes outside a running round. The component instance exists
// only to sign in once per launch; it survives scene loads and later copies remove themselves.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "engine/core/Component.h"
#include "game/data/PlayerData.h"

// The store's static fields with their values at program start: FIELD(type, field, launch value).
#define DATA_CONTROLLER_FIELDS(FIELD)                                       \
    FIELD(DataController_*, _dataController_, nullptr)                      \
    FIELD(int, _highScore_, 0)                                              \
    FIELD(int, _deathCounter_, 0)                                           \
    FIELD(int, _playerCoins_, 0)                                            \
    FIELD(std::uint8_t, _increaseAdRateCounter_, 0)                         \
    FIELD(int, _costForExtraLife, 10)                                       \
    FIELD(bool, _hasTutPlayed_, false)                                      \
    FIELD(bool, _isSFXMuted_, false)                                        \
    FIELD(bool, _isMusicMuted_, false)                                      \
    FIELD(bool, _hasSeenConsentForm_, false)                                \
    FIELD(bool, _userPrivacyConsent_, false)                                \
    FIELD(bool, _hasRequestedReview_, false)                                \
    FIELD(std::string, _language, "english")                                \
    FIELD(int, _roundsPlayed, 0)                                            \
    FIELD(int, _gamesSinceDoubleCoins, 0)                                   \
    FIELD(bool, _signedInGoogle, false)                                     \
    FIELD(bool, _restartHome, true)                                         \
    FIELD(nrbf::DateTime, _lastDailyRewardClaim, InitialDailyRewardClaim()) \
    FIELD(int, _dailyRewardClaims, 0)                                       \
    FIELD(std::string, _saveFilePath_, {})                                  \
    FIELD(PurchasedSkinList, _purchasedSkins_, StartingPurchasedSkinList()) \
    FIELD(std::string, _selectedSkin_, "DefaultBirdSpriteSheet")            \
    FIELD(std::string, _saveUnreadable, {})                                 \
    FIELD(std::string, _refusedNames, {})                                   \
    FIELD(bool, _saveProblemShown, false)                                   \
    FIELD(bool, _signInStarted, false)

class DataController_ : public engine::Component {
    ENGINE_COMPONENT(DataController_)
public:
#define DATA_CONTROLLER_DECLARE(Type, Field, LaunchValue) static Type Field;
    DATA_CONTROLLER_FIELDS(DATA_CONTROLLER_DECLARE)
#undef DATA_CONTROLLER_DECLARE

    // Every static field back to its value at program start (a fresh launch; used by tests).
    static void ResetToLaunchValues();
    static nrbf::DateTime InitialDailyRewardClaim();

    static void Load_();
    static void Save_();
    static void SetUpPurchasedSkinsList_(const PurchasedSkinList& loadedSkins_);

    static int GetPlayerCoins_() { return _playerCoins_; }
    // A balance plus (or, negative, minus) an amount, held at the ends of what a balance can be
    // instead of wrapping round to a debt. Every change of the balance goes through it.
    static int CoinSum(int balance, int amount);
    static void AddCoins_(int amount_);
    // While one is held, coins credited outside a round mark a save as due instead of writing the
    // file for every coin; releasing the last one, losing focus or leaving the game writes it.
    class SaveHold {
    public:
        SaveHold();
        ~SaveHold();
        SaveHold(const SaveHold&) = delete;
        SaveHold& operator=(const SaveHold&) = delete;
    };
    static void SaveIfDue();
    // A save is waiting for the last hold to go.
    static bool SaveIsDue() { return saveDue || saveHolds > 0; }
    static void PurchaseLifeWithCoins_();
    static void PurchaseItemWithCoins_(int amount_);
    static int GetCostForExtraLife() { return _costForExtraLife; }

    static int GetHighScore_() { return _highScore_; }
    static void SetHighScore_(int newHighScore_);
    static void PostToLeaderboard_(int newScore);

    static int GetDeathCounter_() { return _deathCounter_; }
    static void IncreaseDeathCounter_();
    static std::uint8_t GetIncreaseAdRateCounter_() { return _increaseAdRateCounter_; }
    static void IncreaseIncreaseAdRateCounter_() { ++_increaseAdRateCounter_; }
    static int GetRoundsPlayed() { return _roundsPlayed; }
    static void IncreaseRoundsPlayed();
    static int GetGamesSinceDoubleCoins() { return _gamesSinceDoubleCoins; }
    static bool SetGamesSinceDoubleCoins(int gamesSinceDoubleCoins);

    static void SetHasTutPlayed_(bool hasTutPlayed_);
    static void SetIsSFXMuted_(bool SFXState_);
    static void SetIsMusicMuted_(bool MusicState_);
    static void SetHasSeenConsentForm_(bool hasSeenConsentForm_);
    static void SetUserPrivacyConsent_(bool consentValue_);
    static void SetHasRequestedReview_(bool hasRequestedReview_);
    static void SetSelectedSkin_(std::string skin_) { _selectedSkin_ = std::move(skin_); }
    static void SetLanguage(std::string language) { _language = std::move(language); }
    static void SetRestartHome(bool value) { _restartHome = value; }
    static void SetDailyRewardDateTime(nrbf::DateTime dateTime);
    static void SetDailyRewardClaims(int claims);
    static void AddSkinToPurchasedSkins_(const std::string& purchasedSkin_);

    static bool GetHasTutPlayed_() { return _hasTutPlayed_; }
    static bool GetIsSFXMuted_() { return _isSFXMuted_; }
    static bool GetIsMusicMuted_() { return _isMusicMuted_; }
    static bool GetHasSeenConsentForm_() { return _hasSeenConsentForm_; }
    static bool GetUserPrivacyConsentValue_() { return _userPrivacyConsent_; }
    static bool GetHasRequestedReview_() { return _hasRequestedReview_; }
    static PurchasedSkinList& GetPurchasedSkinsList_() { return _purchasedSkins_; }
    static const std::string& GetSelectedSkin_() { return _selectedSkin_; }
    static const std::string& GetLanguage() { return _language; }
    static bool GetSignedInGoogleStatus() { return _signedInGoogle; }
    static bool GetRestartHome() { return _restartHome; }
    static nrbf::DateTime GetDailyRewardLastDateTime() { return _lastDailyRewardClaim; }
    static int GetDailyRewardClaims() { return _dailyRewardClaims; }
    static bool IsSkinOwned(const std::string& skin);

    static void SignInGoogle_(bool silent);
    // The same, and `answered` hears the outcome (false at once without a games service).
    static void SignInGoogle_(bool silent, std::function<void(bool signedIn)> answered);

    void OnCreate() override;
    void OnStart() override;
    void OnFocus(bool hasFocus) override;
    void OnDestroy() override;

private:
    static int saveHolds;
    static bool saveDue;
    static const std::string& SaveFilePath();
    static void LoadSave();
    static void TellAnalyticsConsent();
    // A persistent setter: the new value, then the whole file written again.
    template <class T>
    static void SetAndSave(T& field, T value) {
        field = std::move(value);
        Save_();
    }
};
