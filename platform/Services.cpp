#include "platform/Services.h"

namespace platform {
namespace {
ServiceSet g_services;
}

const ServiceSet& Services::Current() { return g_services; }
void Services::Install(const ServiceSet& services) { g_services = services; }

void Services::Poll() {
    // A copy: a callback may install another set, which takes effect from the next frame.
    ServiceSet s = g_services;
    if (s.remoteConfig) s.remoteConfig->Poll();
    if (s.analytics) s.analytics->Poll();
    if (s.games) s.games->Poll();
    if (s.rewardedVideo) s.rewardedVideo->Poll();
}

}  // namespace platform
