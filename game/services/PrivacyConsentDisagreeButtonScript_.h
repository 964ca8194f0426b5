#pragma once
// The decline button of the privacy-consent canvas: no personalised advertising, and the player's
// personal-data page opened in the browser.
#include <memory>
#include <string>

#include "engine/core/Component.h"

class PrivacyConsentDisagreeButtonScript_ : public engine::Component {
    ENGINE_COMPONENT(PrivacyConsentDisagreeButtonScript_)
public:
    void TurnOffAdTracking_();
    void OpenDataURL_();
    void OnURLReceived_(const std::string& url);
    void OnFailure_(const std::string& reason_);

    void OnStart() override;
    void OnDestroy() override;

private:
    void ClickButton_();
    engine::Routine ClickRoutine();
    // Answers that arrive after this component has gone are dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
