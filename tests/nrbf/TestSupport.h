/*
 * Helpers for the save-file tests, each usable on its own. Raw bytes come from disk, from the
 * fixture folder named by a build macro, or from a chainable builder that spells out a stream by
 * hand. Two ready-made stores stand for the values before a load and for a store with its fields
 * filled in. The full store starts from the fresh one, so a change to the fresh values reaches
 * both.
 */
#pragma once
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "game/data/PlayerData.h"

namespace savetest {

inline std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    // A path that cannot be opened gives an empty vector and no error, so a wrong fixture name
    // shows up as zero bytes.
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> Fixture(std::string_view name) {
    return ReadFile(std::filesystem::path(FLAPSTRIKE_NRBF_FIXTURES) / name);
}

inline std::filesystem::path FixturePath(std::string_view name) {
    return std::filesystem::path(FLAPSTRIKE_NRBF_FIXTURES) / name;
}

// A fresh folder per test, removed afterwards.
class TempDir {
public:
    TempDir() {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // string of its own.
        std::string pattern = (std::filesystem::temp_directory_path() / "flapstrike-save-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would remove the same folder a second time, possibly while the first owner still uses
    // it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Appends values in the stream's own encodings, so expected files can be spelled out record by record.
class Bytes {
public:
    Bytes& u8(std::uint8_t v) {
        data_.push_back(v);
        return *this;
    }
    // The cast to unsigned keeps the two's complement bits: -42 is written as D6 FF FF FF.
    Bytes& i32(std::int32_t v) { return le(static_cast<std::uint32_t>(v), 4); }
    Bytes& i64(std::int64_t v) { return le(static_cast<std::uint64_t>(v), 8); }
    // Length-prefixed string: the length in 7-bit groups, low group first, then the UTF-8 bytes.
    Bytes& str(std::string_view s) {
        std::size_t n = s.size();
        // The loop body runs at least once, so an empty string still writes its length byte, 0. A
        // length of 300 becomes AC 02: the low seven bits with the continuation bit set, then the
        // remaining 2.
        do {
            std::uint8_t b = n & 0x7F;
            n >>= 7;
            data_.push_back(n ? (b | 0x80) : b);
        } while (n);
        data_.insert(data_.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& raw(std::initializer_list<std::uint8_t> bytes) {
        data_.insert(data_.end(), bytes);
        return *this;
    }
    const std::vector<std::uint8_t>& data() const { return data_; }

private:
    Bytes& le(std::uint64_t v, int n) {
        // Lowest byte first, whatever the host's byte order: 258 in four bytes is 02 01 00 00.
        for (int i = 0; i < n; ++i) data_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    std::vector<std::uint8_t> data_;
};

// The store's values before any load.
inline PlayerData FreshStore() {
    PlayerData d;
    d._purchasedSkinList_ = StartingPurchasedSkinList();
    d._selectedSkin_ = "DefaultBirdSpriteSheet";
    d._language = "english";
    nrbf::DateTime::FromCivil(2000, 1, 1, 1, 1, 1, d._lastDailyRewardClaim);
    return d;
}

// Every member away from its default, with a non-ASCII string and a key outside the skin table.
inline PlayerData FullStore() {
    PlayerData d = FreshStore();
    d._highScore_ = 987654;
    d._deathCounter_ = 3;
    d._playerCoins_ = -42;
    d._increaseAdRateCounter_ = 255;
    d._hasTutPlayed_ = true;
    d._isSFXMuted_ = true;
    d._isMusicMuted_ = false;
    d._hasSeenConsentForm_ = true;
    d._userPrivacyConsent_ = true;
    d._hasRequestedReview_ = true;
    d._purchasedSkinList_[3].second = true;
    d._purchasedSkinList_.emplace_back("FestiveBirdSpriteSheet", true);
    d._selectedSkin_ = "NinjaBirdSpriteSheet";
    // The literal is split because a hex escape takes every hex digit that follows, and the "a" of
    // "ais" is one.
    d._language = "fran\xC3\xA7" "ais";
    d._roundsPlayed = 51;
    d._gamesSinceDoubleCoins = 7;
    nrbf::DateTime::FromCivil(2024, 2, 29, 23, 59, 58, d._lastDailyRewardClaim, nrbf::DateTime::Utc);
    d._dailyRewardClaims = 5;
    return d;
}

}  // namespace savetest
