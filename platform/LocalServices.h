#pragma once
// Every local implementation, built from the build's settings and the data directory, in the order they
// depend on each other. The program keeps one for its whole run and installs it.
#include <filesystem>
#include <memory>

#include "platform/BuildSettings.h"
#include "platform/HttpClient.h"
#include "platform/LocalAnalytics.h"
#include "platform/LocalGamesService.h"
#include "platform/LocalRemoteConfig.h"
#include "platform/LocalReviewService.h"
#include "platform/LocalRewardedVideo.h"
#include "platform/PlayerIdentity.h"
#include "platform/Services.h"

namespace platform {

class LocalServices {
public:
    // `http` records the run's web exchanges or plays recorded ones back (replays); by default the
    // client simply goes online.
    LocalServices(const BuildSettings& settings, const std::filesystem::path& dataDirectory, HttpTap http = {});
    // Puts back whatever was installed before, if Install() was called.
    ~LocalServices();
    LocalServices(const LocalServices&) = delete;
    LocalServices& operator=(const LocalServices&) = delete;

    void Install();
    ServiceSet Set();

    const BuildSettings& Settings() const { return settings_; }
    HttpClient& GetHttp() { return http_; }
    LocalRemoteConfig& GetRemoteConfig() { return remoteConfig_; }
    LocalAnalytics& GetAnalytics() { return analytics_; }
    // The game gives these two their presenters once its interface exists.
    LocalReviewService& GetReview() { return review_; }
    LocalRewardedVideo& GetRewardedVideo() { return rewardedVideo_; }
    LocalGamesService& GetGames() { return games_; }

private:
    BuildSettings settings_;
    // Declared first so it is destroyed last: the remote configuration still reads its answer on the way out.
    HttpClient http_;
    // One identity for everything the server keeps for the player.
    PlayerIdentity identity_;
    LocalRemoteConfig remoteConfig_;
    LocalAnalytics analytics_;
    LocalReviewService review_;
    LocalGamesService games_;
    LocalRewardedVideo rewardedVideo_;
    std::unique_ptr<ScopedServices> installed_;
};

}  // namespace platform
