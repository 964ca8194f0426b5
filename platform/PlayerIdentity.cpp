#include "platform/PlayerIdentity.h"

#include <nlohmann/json.hpp>

#include "engine/base/Log.h"
#include "platform/DataFiles.h"

namespace platform {
PlayerIdentity::PlayerIdentity(std::filesystem::path dataDirectory) : file_(std::move(dataDirectory) / kFileName) {}

bool PlayerIdentity::Ensure(const std::string& purpose) {
    if (!id_.empty()) return true;
    std::string text;
    std::string error;
    const ReadStatus status = ReadTextFile(file_, text, error);
    if (status == ReadStatus::Ok) {
        nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
        if (root.is_object() && root.contains("id") && root["id"].is_string() && IsLowerHex(root["id"].get<std::string>(), 32) &&
            root.contains("secret") && root["secret"].is_string() && IsLowerHex(root["secret"].get<std::string>(), 64)) {
            id_ = root["id"].get<std::string>();
            secret_ = root["secret"].get<std::string>();
            // Files made before the secret was kept private are made private now.
            namespace fs = std::filesystem;
            std::error_code ec;
            const fs::perms perms = fs::status(file_, ec).permissions();
            if (!ec && (perms & (fs::perms::group_all | fs::perms::others_all)) != fs::perms::none) {
                fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write, ec);
            }
            return true;
        }
        // A new identity would make a second entry on the board; keep the old file for recovery.
        const MovedAside moved = MoveAside(file_, "damaged", kDamagedCopiesKept);
        engine::Log::Warning("Leaderboard player file " + file_.string() + " is damaged; a new player is made" +
                             (moved.ok ? ", old file kept as " + moved.copy.string()
                                       : " (could not move it aside: " + moved.error + ")"));
    } else if (status == ReadStatus::Failed) {
        engine::Log::Warning("Leaderboard player file unreadable, " + purpose + " stay on this device: " + error);
        return false;
    }
    const std::string id = RandomHex(32);
    const std::string secret = RandomHex(64);
    const nlohmann::json root = {{"id", id}, {"secret", secret}};
    // The secret proves the player's scores are theirs: no one else on the machine may read it.
    if (!WriteFileAtomically(file_, root.dump(2) + "\n", error, 0600)) {
        engine::Log::Warning("Leaderboard player not stored, " + purpose + " stay on this device: " + error);
        return false;
    }
    id_ = id;
    secret_ = secret;
    return true;
}

}  // namespace platform
