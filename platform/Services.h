#pragma once
// Where the game finds its services. The program installs the local implementations at start-up (see
// LocalServices); tests install fakes. Nothing here owns a service.
#include <any>

#include "platform/Analytics.h"
#include "platform/GamesService.h"
#include "platform/RemoteConfig.h"
#include "platform/ReviewService.h"
#include "platform/RewardedVideo.h"

namespace engine {
class Context;
}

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

// The program installs its set before its application exists, and tools and tests that run none
// install one too: that set, outside every application, is what every application runs with until
// it is given one of its own (ScopedServices with its context), so two applications in one process
// can each run with their own.
class Services {
public:
    // The set of the application in use when it has one of its own, else the one outside every
    // application; members are null until something installs them.
    static const ServiceSet& Current();
    // The set outside every application.
    static void Install(const ServiceSet& services);
    // Delivers every answer and notice of the services Current() names. Call once per frame on the
    // main thread.
    static void Poll();
};

// Installs a set for the life of a scope and puts back what was there before (tests, tools):
// outside every application, or as one application's own (its context, engine/base/Context.h),
// which ends before that application does.
class ScopedServices {
public:
    explicit ScopedServices(const ServiceSet& services);
    ScopedServices(engine::Context& application, const ServiceSet& services);
    ~ScopedServices();
    ScopedServices(const ScopedServices&) = delete;
    ScopedServices& operator=(const ScopedServices&) = delete;

private:
    engine::Context* context_;  // nullptr: outside every application
    std::any previous_;         // empty: the application had no set of its own
};

}  // namespace platform
