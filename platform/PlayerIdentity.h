#pragma once
// The player's one identity on the game's server: a random identifier and the secret that proves it,
// made on first use and kept in the data directory. The leaderboard, the analytics events and the
// personal-data page all speak for the player under it, so the server can show and erase everything
// it holds for that identifier and nothing else.
#include <filesystem>
#include <string>

namespace platform {

class PlayerIdentity {
public:
    static constexpr const char* kFileName = "leaderboard-player.json";

    explicit PlayerIdentity(std::filesystem::path dataDirectory);

    // Reads the file, or makes and stores a new identity when there is none (or it is damaged, in
    // which case the old file is kept aside). False, with a warning naming `purpose`, when the file
    // cannot be read or written: the caller then keeps its data on this device.
    bool Ensure(const std::string& purpose);
    // Empty until Ensure() has succeeded.
    const std::string& Id() const { return id_; }
    const std::string& Secret() const { return secret_; }
    const std::filesystem::path& File() const { return file_; }

private:
    std::filesystem::path file_;
    std::string id_;
    std::string secret_;
};

}  // namespace platform
