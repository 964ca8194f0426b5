#include "platform/Services.h"

#include "engine/base/Context.h"

namespace platform {
namespace {
ServiceSet g_outside;

// The set the application of `context` installed, or nullptr.
ServiceSet* Own(engine::Context* context) { return context ? std::any_cast<ServiceSet>(&context->services) : nullptr; }
}  // namespace

const ServiceSet& Services::Current() {
    const ServiceSet* own = Own(engine::Context::Current());
    return own ? *own : g_outside;
}

void Services::Install(const ServiceSet& services) { g_outside = services; }

void Services::Poll() {
    // A copy: a callback may install another set, which takes effect from the next frame.
    ServiceSet s = Current();
    if (s.remoteConfig) s.remoteConfig->Poll();
    if (s.analytics) s.analytics->Poll();
    if (s.games) s.games->Poll();
    if (s.rewardedVideo) s.rewardedVideo->Poll();
}

ScopedServices::ScopedServices(const ServiceSet& services) : context_(nullptr), previous_(g_outside) {
    g_outside = services;
}

ScopedServices::ScopedServices(engine::Context& application, const ServiceSet& services)
    : context_(&application), previous_(application.services) {
    application.services = services;
}

ScopedServices::~ScopedServices() {
    if (context_) {
        context_->services = std::move(previous_);
    } else {
        g_outside = std::any_cast<const ServiceSet&>(previous_);
    }
}

}  // namespace platform
