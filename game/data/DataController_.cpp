#include "game/data/DataController_.h"

#include <algorithm>
#include <limits>

#include "engine/anim/Animator.h"
#include "engine/base/Log.h"
#include "engine/base/Printable.h"
#include "engine/base/Os.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "game/core/GameController_.h"
#include "game/core/SingleInstance.h"
#include "game/core/StoredComponents_.h"
#include "game/data/CoinCountController_.h"
#include "game/data/PlayerSaveFile.h"
#include "game/data/RemoteSettingsManager.h"
#include "game/data/Tuning.h"
#include "game/services/InGameNotice.h"
#include "platform/Analytics.h"
#include "platform/BuildSettings.h"
#include "platform/DataFiles.h"
#include "platform/GamesService.h"
#include "platform/Services.h"

#define DATA_CONTROLLER_DEFINE(Type, Field, LaunchValue) Type DataController_::Field = LaunchValue;
DATA_CONTROLLER_FIELDS(DATA_CONTROLLER_DEFINE)
#undef DATA_CONTROLLER_DEFINE
int DataController_::saveHolds = 0;
bool DataController_::saveDue = false;

namespace {
// Without an analytics service the event is dropped, so callers need no check of their own.
void LogEvent(std::string_view name, const platform::AnalyticsParameters& parameters = {}) {
    if (platform::Analytics* a = platform::Services::Current().analytics) a->LogEvent(name, parameters);
}

// A save that exists but does not load is moved out of the way before the next save can replace it:
// the player's progress may still be in it, for the save tool or for a bug report. The newest few
// copies are kept; the store plays on with the values it has.

void KeepDamagedSave(const std::filesystem::path& path, const PlayerSaveFile::LoadResult& load) {
    const std::string why = std::string(PlayerSaveFile::StatusName(load.status)) + ": " + engine::Printable(load.reason);
    const platform::MovedAside moved = platform::MoveAside(path, "damaged", platform::kDamagedCopiesKept);
    if (moved.ok) {
        engine::Log::Warning("The save file did not load (" + why + "); it is kept as " + moved.copy.string() +
                             " and the game goes on without it");
    } else {
        engine::Log::Warning("The save file did not load (" + why + ") and could not be kept aside (" + moved.error +
                             "); the next save replaces it");
    }
}

// The player hears once that progress is not being kept, in a few words: the reason's last part
// (the system's own, "Permission denied"), not the paths before it, which the log has.
constexpr std::size_t kNoticeReasonChars = 60;
void TellSaveProblem(const std::string& reason) {
    if (DataController_::_saveProblemShown) return;
    const std::size_t cut = reason.rfind(": ");
    const std::string why = engine::Printable((cut == std::string::npos ? reason : reason.substr(cut + 2)).substr(0, kNoticeReasonChars));
    // Without a scene to show it in (yet), the next problem tries again.
    DataController_::_saveProblemShown = InGameNotice::Show("Progress can't be saved: " + why) != nullptr;
}

// A loaded member into the store's field; the loaded skin list merges into the known skins.
template <class T, class U>
void LoadInto(T& field, const U& member) {
    field = member;
}
void LoadInto(PurchasedSkinList&, const PurchasedSkinList& loaded) { DataController_::SetUpPurchasedSkinsList_(loaded); }

// The skin and the language name asset files; a save may hold anything in their place (an old or
// edited file, a path). Anything but a name the game has goes back to the default, with one warning
// for as long as the save holds it.
void KeepKnownNames() {
    std::string refused;
    const auto isSelected = [](const StartingSkin& skin) { return skin.name == DataController_::_selectedSkin_; };
    if (std::none_of(kStartingSkinTable.begin(), kStartingSkinTable.end(), isSelected)) {
        refused += "the skin \"" + engine::Printable(DataController_::_selectedSkin_) + "\"";
        DataController_::_selectedSkin_ = std::string(kStartingSkinTable.front().name);
    }
    if (std::find(kLanguages.begin(), kLanguages.end(), DataController_::_language) == kLanguages.end()) {
        refused += std::string(refused.empty() ? "" : " and ") + "the language \"" + engine::Printable(DataController_::_language) + "\"";
        DataController_::_language = std::string(kLanguages.front());
    }
    if (!refused.empty() && refused != DataController_::_refusedNames) {
        engine::Log::Warning("The save holds " + refused + ", which the game does not have; the default is used instead");
    }
    DataController_::_refusedNames = refused;
}

void ShowCoins() {
    if (auto* coins = StoredComponents_::coinCountController_) coins->DisplayCoinCount_(DataController_::_playerCoins_);
}
}  // namespace

nrbf::DateTime DataController_::InitialDailyRewardClaim() {
    nrbf::DateTime d;
    nrbf::DateTime::FromCivil(2000, 1, 1, 1, 1, 1, d, nrbf::DateTime::Unspecified);
    return d;
}

void DataController_::ResetToLaunchValues() {
    saveDue = false;
#define DATA_CONTROLLER_RESET(Type, Field, LaunchValue) Field = LaunchValue;
    DATA_CONTROLLER_FIELDS(DATA_CONTROLLER_RESET)
#undef DATA_CONTROLLER_RESET
}

const std::string& DataController_::SaveFilePath() {
    if (_saveFilePath_.empty()) _saveFilePath_ = (engine::Os::DataDirectory() / PlayerSaveFile::kFileName).string();
    return _saveFilePath_;
}

void DataController_::Load_() {
    LoadSave();
    // The analytics follow the answer the save holds from the moment it is known.
    TellAnalyticsConsent();
}

void DataController_::LoadSave() {
    const PlayerSaveFile file(SaveFilePath());
    // What a save killed while writing left behind; a save that is running now keeps its own.
    platform::RemoveStaleTemporaries(file.path());
    PlayerSaveFile::LoadResult r = file.Load();
    if (r.status != PlayerSaveFile::LoadStatus::Unreadable) _saveUnreadable.clear();
    if (r.status == PlayerSaveFile::LoadStatus::NoFile) {
        _highScore_ = 0;
        _deathCounter_ = 0;
        return;
    }
    // A file the game may not read (permissions, a folder in its place) may be a healthy save: it is
    // left where it is and nothing is written over it until it can be read again.
    if (r.status == PlayerSaveFile::LoadStatus::Unreadable) {
        if (_saveUnreadable.empty()) {
            engine::Log::Warning("The save file cannot be read (" + engine::Printable(r.reason) +
                                 "); it is left as it is and the game plays on without saving");
        }
        _saveUnreadable = r.reason;
        TellSaveProblem("the save file can't be read");
        return;
    }
    if (!r.ok()) {
        KeepDamagedSave(file.path(), r);
        return;
    }
    const PlayerData& d = r.data;
#define DATA_CONTROLLER_LOAD(Type, Member, StoreField) LoadInto(StoreField, d.Member);
    PLAYER_DATA_MEMBERS(DATA_CONTROLLER_LOAD)
#undef DATA_CONTROLLER_LOAD
    KeepKnownNames();
}

void DataController_::TellAnalyticsConsent() {
    if (platform::Analytics* a = platform::Services::Current().analytics) a->SetConsent(_userPrivacyConsent_);
}

void DataController_::Save_() {
    PlayerData d;
#define DATA_CONTROLLER_SAVE(Type, Member, StoreField) d.Member = StoreField;
    PLAYER_DATA_MEMBERS(DATA_CONTROLLER_SAVE)
#undef DATA_CONTROLLER_SAVE
    saveDue = false;
    if (!_saveUnreadable.empty()) return;
    const PlayerSaveFile::SaveResult r = PlayerSaveFile(SaveFilePath()).Save(d);
    // The previous file stays whole and the values stay in memory; the next save tries again.
    if (!r.ok) {
        engine::Log::Warning("The game could not be saved: " + engine::Printable(r.reason));
        TellSaveProblem(r.reason);
        return;
    }
    // Should it fail again later, the player hears of it again.
    _saveProblemShown = false;
}

// Known skins take the loaded flag in place and unknown ones are appended, which keeps the
// existing order and one entry per name.
void DataController_::SetUpPurchasedSkinsList_(const PurchasedSkinList& loadedSkins_) {
    for (const auto& [key, owned] : loadedSkins_) {
        bool found = false;
        for (auto& entry : _purchasedSkins_) {
            if (entry.first == key) {
                entry.second = owned;
                found = true;
                break;
            }
        }
        if (!found) _purchasedSkins_.emplace_back(key, owned);
    }
}

bool DataController_::IsSkinOwned(const std::string& skin) {
    for (const auto& [key, owned] : _purchasedSkins_) {
        if (key == skin) return owned;
    }
    return false;
}

int DataController_::CoinSum(int balance, int amount) {
    const long long sum = static_cast<long long>(balance) + amount;
    return static_cast<int>(std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void DataController_::AddCoins_(int amount_) {
    _playerCoins_ = CoinSum(_playerCoins_, amount_);
    ShowCoins();
    if (StoredComponents_::GameUI_) {
        if (auto* a = StoredComponents_::GameUI_->object().GetComponent<engine::Animator>()) a->SetTrigger("PopCoinText");
    }
    if (RoundRunning()) return;
    if (saveHolds > 0) {
        saveDue = true;
    } else {
        Save_();
    }
}

DataController_::SaveHold::SaveHold() { ++saveHolds; }

DataController_::SaveHold::~SaveHold() {
    // Holds may nest: going from 2 to 1 writes nothing, and going from 1 to 0 writes if a save is
    // due.
    if (--saveHolds == 0) SaveIfDue();
}

void DataController_::SaveIfDue() {
    if (saveDue) Save_();
}

void DataController_::PurchaseLifeWithCoins_() {
    _playerCoins_ = std::max(0, CoinSum(_playerCoins_, -_costForExtraLife));
    ShowCoins();
    Save_();
}

void DataController_::PurchaseItemWithCoins_(int amount_) {
    _playerCoins_ = CoinSum(_playerCoins_, -amount_);
    ShowCoins();
    Save_();
}

// Stores the score as given, so the caller decides that it is a record, and leaves the write to a
// later Save_. The tests run from the highest threshold down, so one call logs at most one
// threshold event: going from 150 to 850 logs HighScoreAbove800 and skips the 200 and 500 events.
void DataController_::SetHighScore_(int newHighScore_) {
    LogEvent("NewHighScore", {{"highScore", static_cast<std::int64_t>(newHighScore_)}});
    const int old = _highScore_;
    if (newHighScore_ > 800 && old < 800) {
        LogEvent("HighScoreAbove800");
    } else if (newHighScore_ > 500 && old < 500) {
        LogEvent("HighScoreAbove500");
    } else if (newHighScore_ > 200 && old < 200) {
        LogEvent("HighScoreAbove200");
    } else if (old == 0) {
        LogEvent("HighScoreLessThan200");
    }
    _highScore_ = newHighScore_;
}

void DataController_::PostToLeaderboard_(int newScore) {
    const platform::ServiceSet& s = platform::Services::Current();
    if (!s.games) return;
    const std::string id = s.settings ? s.settings->LeaderboardId() : std::string();
    s.games->ReportScore(id, static_cast<std::int64_t>(newScore));
}

void DataController_::IncreaseDeathCounter_() {
    // The counter includes the rate itself before it wraps: with a rate of 3 it runs 0, 1, 2, 3,
    // 0, a cycle of four calls.
    if (_deathCounter_ < tuning::Current().InterstitialAdRate_) {
        ++_deathCounter_;
    } else {
        _deathCounter_ = 0;
    }
}

void DataController_::IncreaseRoundsPlayed() {
    // The count stops at 51, past the last milestone; from then on the call returns without
    // writing the file. Because it rises by one, each milestone below is met exactly once on the
    // way up.
    if (_roundsPlayed > 50) return;
    ++_roundsPlayed;
    switch (_roundsPlayed) {
        case 1: LogEvent("RoundsPlayed1"); break;
        case 5: LogEvent("RoundsPlayed5"); break;
        case 10: LogEvent("RoundsPlayed10"); break;
        case 20: LogEvent("RoundsPlayed20"); break;
        case 30: LogEvent("RoundsPlayed30"); break;
        case 40: LogEvent("RoundsPlayed40"); break;
        case 50: LogEvent("RoundsPlayed50"); break;
        default: break;
    }
    Save_();
}

// Returns true when the limit is reached and restarts the count. With a limit of 5, passing 4
// stores 4 and returns false; passing 5 stores 0 and returns true.
bool DataController_::SetGamesSinceDoubleCoins(int gamesSinceDoubleCoins) {
    const int limit = tuning::Current().GamesPlayedForDoubleCoins;
    _gamesSinceDoubleCoins = gamesSinceDoubleCoins < limit ? gamesSinceDoubleCoins : 0;
    return gamesSinceDoubleCoins >= limit;
}

void DataController_::SetHasTutPlayed_(bool v) { SetAndSave(_hasTutPlayed_, v); }
void DataController_::SetIsSFXMuted_(bool v) { SetAndSave(_isSFXMuted_, v); }
void DataController_::SetIsMusicMuted_(bool v) { SetAndSave(_isMusicMuted_, v); }
void DataController_::SetHasSeenConsentForm_(bool v) { SetAndSave(_hasSeenConsentForm_, v); }
void DataController_::SetUserPrivacyConsent_(bool v) {
    SetAndSave(_userPrivacyConsent_, v);
    TellAnalyticsConsent();
}
void DataController_::SetHasRequestedReview_(bool v) { SetAndSave(_hasRequestedReview_, v); }
void DataController_::SetDailyRewardDateTime(nrbf::DateTime dateTime) { SetAndSave(_lastDailyRewardClaim, dateTime); }
void DataController_::SetDailyRewardClaims(int claims) { SetAndSave(_dailyRewardClaims, claims); }

// Marks the skin as owned without touching the coins. Adding an owned skin again changes nothing
// in the list.
void DataController_::AddSkinToPurchasedSkins_(const std::string& purchasedSkin_) {
    bool found = false;
    for (auto& entry : _purchasedSkins_) {
        if (entry.first == purchasedSkin_) {
            entry.second = true;
            found = true;
        }
    }
    if (!found) _purchasedSkins_.emplace_back(purchasedSkin_, true);
    Save_();
}

void DataController_::SignInGoogle_(bool silent) { SignInGoogle_(silent, {}); }

void DataController_::SignInGoogle_(bool silent, std::function<void(bool signedIn)> answered) {
    platform::GamesService* g = platform::Services::Current().games;
    if (!g) {
        _signedInGoogle = false;
        if (answered) answered(false);
        return;
    }
    g->SignIn(silent, [answered = std::move(answered)](bool signedIn) {
        _signedInGoogle = signedIn;
        if (answered) answered(signedIn);
    });
}

void DataController_::OnCreate() {
    single_instance::Claim(_dataController_, *this);
}

void DataController_::OnStart() {
    // Once per launch: a replay that begins at a later round's scene brings its own instance, and
    // the launch it did not play had signed in already.
    if (_dataController_ != this || _signInStarted) return;
    _signInStarted = true;
    SignInGoogle_(_roundsPlayed > 0);
}

void DataController_::OnFocus(bool hasFocus) {
    // A player who leaves in mid-tally keeps every coin already counted, even if the game is
    // never resumed.
    if (!hasFocus && _dataController_ == this) {
        SaveIfDue();
        // A phone may end a game in the background without a word; what is queued goes now.
        if (platform::Analytics* a = platform::Services::Current().analytics) a->Flush();
    }
}

void DataController_::OnDestroy() {
    // A duplicate being destroyed must not clear the pointer that belongs to the surviving
    // instance.
    if (_dataController_ != this) return;
    SaveIfDue();
    _dataController_ = nullptr;
}
