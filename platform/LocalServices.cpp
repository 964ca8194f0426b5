/*
 * Builds the services around one shared HTTP client and one player identity, and installs them as
 * a set of pointers into this object, which must therefore outlive their use.
 */
#include "platform/LocalServices.h"

namespace platform {

LocalServices::LocalServices(const BuildSettings& settings, const std::filesystem::path& dataDirectory, HttpTap http)
    : settings_(settings),
      http_(http, settings_.WebServerCertificate()),
      identity_(dataDirectory),
      // A replay that begins in mid-run had its launch's download before it began.
      remoteConfig_(dataDirectory,
                    http.beginsInMidRun ? std::string() : settings_.ServerUrl(LocalRemoteConfig::kServerPath), &http_),
      analytics_(dataDirectory, settings_.WebServer(), &http_, &identity_),
      games_(dataDirectory, settings_.LocalPlayerName(), settings_.WebServer(), &http_, &identity_),
      rewardedVideo_(settings_.HouseVideoSeconds()) {}

LocalServices::~LocalServices() { installed_.reset(); }

ServiceSet LocalServices::Set() {
    ServiceSet s;
    s.settings = &settings_;
    s.http = &http_;
    s.remoteConfig = &remoteConfig_;
    s.analytics = &analytics_;
    s.review = &review_;
    s.games = &games_;
    s.rewardedVideo = &rewardedVideo_;
    return s;
}

void LocalServices::Install() {
    // The old installation is taken down first. Assignment alone would build the new one before
    // destroying the old, whose destructor would then put back the earlier services over it.
    installed_.reset();
    installed_ = std::make_unique<ScopedServices>(Set());
}

}  // namespace platform
