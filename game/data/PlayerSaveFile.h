#pragma once
// The save file "playerInfo.dat": one [MS-NRBF] object graph whose root is a PlayerData record, laid
// out as the reference serializer lays it out. Loading tells apart every way a file can fail to be a
// usable save and leaves the decision to the store; saving replaces the file atomically, so a crash
// or a full disk keeps the previous save whole.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/data/PlayerData.h"

class PlayerSaveFile {
public:
    static constexpr std::string_view kFileName = "playerInfo.dat";
    // The game's own code library, to which the class PlayerData belongs.
    static constexpr std::string_view kLibraryName = "Flapstrike, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";
    static constexpr std::string_view kClassName = "PlayerData";

    struct Options {
        // Written into the file's library record; files are read whatever library they name.
        std::string libraryName{kLibraryName};
        // The skins the store knows; a loaded map is compared with them (missingSkins, extraSkins).
        std::vector<std::string> expectedSkins = StartingSkinNames();
        // A save is about a kilobyte; anything far larger is not one and is not read into memory.
        std::size_t maxFileBytes = 1u << 20;
    };

    enum class LoadStatus {
        Loaded,
        NoFile,         // nothing at the path: a first launch
        Unreadable,     // the file exists but cannot be read (permissions, a folder, an I/O error)
        Truncated,      // a serialization stream that ends early (an empty file included)
        Foreign,        // not a serialization stream at all
        Damaged,        // a stream with invalid records, or a PlayerData record with missing or mistyped members
        NotPlayerData,  // a valid stream whose root is some other class
    };

    struct LoadResult {
        LoadStatus status = LoadStatus::NoFile;
        std::string reason;  // empty only when Loaded with nothing to remark
        PlayerData data;     // meaningful only when Loaded
        std::string libraryName;  // the library the file's PlayerData class names
        // Differences between the file's skin map and Options::expectedSkins, in their own order. The
        // data is Loaded either way; a store keeps current ownership for missing keys and adds extra ones.
        std::vector<std::string> missingSkins;
        std::vector<std::string> extraSkins;

        bool ok() const { return status == LoadStatus::Loaded; }
    };

    struct SaveResult {
        bool ok = false;
        std::string reason;
    };

    explicit PlayerSaveFile(std::filesystem::path path);
    PlayerSaveFile(std::filesystem::path path, Options options);

    const std::filesystem::path& path() const { return path_; }
    const Options& options() const { return options_; }

    LoadResult Load() const;
    // Replaces the file through the platform's atomic writer: on failure the previous file is untouched.
    SaveResult Save(const PlayerData& data) const;
    // Saves with another library name (the save tool keeps the one a file already carries).
    SaveResult Save(const PlayerData& data, std::string_view libraryName) const;

    // The file's bytes; false (with a reason) only for values the format cannot hold.
    static bool Encode(const PlayerData& data, std::string_view libraryName, std::vector<std::uint8_t>& out,
                       std::string& error);
    static LoadResult Decode(std::span<const std::uint8_t> bytes, const std::vector<std::string>& expectedSkins);

    static std::vector<std::string> StartingSkinNames();
    static std::string_view StatusName(LoadStatus status);

private:
    std::filesystem::path path_;
    Options options_;
};
