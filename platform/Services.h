#pragma once
// Where the game finds its services. The program installs the local implementations at start-up (see
// LocalServices); tests install fakes. Nothing here owns a service.
#include "platform/Analytics.h"
#include "platform/GamesService.h"
#include "platform/RemoteConfig.h"
#include "platform/ReviewService.h"
#include "platform/RewardedVideo.h"

namespace platform {

class BuildSettings;
class HttpClient;

struct ServiceSet {
    const BuildSettings* settings = nullptr;
    HttpClient* http = nullptr;
    RemoteConfig* remoteConfig = nullptr;
    Analytics* analytics = nullptr;
    ReviewService* review = nullptr;
    GamesService* games = nullptr;
    RewardedVideo* rewardedVideo = nullptr;
};

class Services {
public:
    // The installed set; members are null until something installs them.
    static const ServiceSet& Current();
    static void Install(const ServiceSet& services);
    // Delivers every installed service's answers and notices. Call once per frame on the main thread.
    static void Poll();
};

// Installs a set for the life of a scope and puts the previous one back (tests, tools).
class ScopedServices {
public:
    explicit ScopedServices(const ServiceSet& services) : previous_(Services::Current()) {
        Services::Install(services);
    }
    ~ScopedServices() { Services::Install(previous_); }
    ScopedServices(const ScopedServices&) = delete;
    ScopedServices& operator=(const ScopedServices&) = delete;

private:
    ServiceSet previous_;
};

}  // namespace platform
