/*
 * Declining closes the consent canvas, requests the address of the player's personal-data page and
 * records the refusal, which is stored whatever the request answers. The answer comes through one
 * of three callbacks: an address opens the browser, a failure raises the connection warning, and
 * nothing held is only logged.
 */
#include "game/services/PrivacyConsentDisagreeButtonScript_.h"

#include "engine/base/Log.h"
#include "engine/base/Os.h"
#include "game/core/StoredComponents_.h"
#include "game/data/DataController_.h"
#include "game/ui/MenuButton.h"
#include "game/ui/UIController_.h"
#include "platform/Analytics.h"
#include "platform/Services.h"

void PrivacyConsentDisagreeButtonScript_::OnStart() {
    menu_button::Listen(*this, [this] { ClickButton_(); });
}

// Callbacks still held by the analytics service see this value and leave the component alone.
void PrivacyConsentDisagreeButtonScript_::OnDestroy() { *alive_ = false; }

void PrivacyConsentDisagreeButtonScript_::ClickButton_() { StartRoutine(ClickRoutine()); }

engine::Routine PrivacyConsentDisagreeButtonScript_::ClickRoutine() {
    return menu_button::Click({}, [this] {
        menu_button::CallUI(&UIController_::DeactivatePrivacyConsentCanvas_);
        OpenDataURL_();
        TurnOffAdTracking_();
    });
}

void PrivacyConsentDisagreeButtonScript_::TurnOffAdTracking_() { DataController_::SetUserPrivacyConsent_(false); }

void PrivacyConsentDisagreeButtonScript_::OpenDataURL_() {
    platform::Analytics* analytics = platform::Services::Current().analytics;
    if (!analytics) {
        OnFailure_("no analytics service");
        return;
    }
    // The callbacks share ownership of the flag, so it can still be read after the component and
    // its own pointer have gone. They must test it before touching any member through `this`.
    std::shared_ptr<bool> alive = alive_;
    platform::PersonalDataCallbacks callbacks;
    callbacks.onUrl = [this, alive](const std::string& url) {
        if (*alive) OnURLReceived_(url);
    };
    callbacks.onFailure = [this, alive](const std::string& reason) {
        if (*alive) OnFailure_(reason);
    };
    // A build without a web server keeps its analytics on this machine: there is no page to open,
    // and the connection is not at fault.
    callbacks.onNothingHeld = [] {
        engine::Log::Info("No personal-data page: this build keeps its analytics on this machine only");
    };
    analytics->RequestPersonalDataUrl(std::move(callbacks));
}

void PrivacyConsentDisagreeButtonScript_::OnURLReceived_(const std::string& url) { engine::Os::OpenAddress(url); }

void PrivacyConsentDisagreeButtonScript_::OnFailure_(const std::string& reason_) {
    // The warning needs a UI controller in the scene; the reason is logged with or without one.
    if (StoredComponents_::UIController_) StoredComponents_::UIController_->OpenConnectionWarning_();
    engine::Log::Warning("Failed to get data privacy page URL: " + reason_);
}
