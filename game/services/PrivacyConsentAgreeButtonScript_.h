#pragma once
// The agree button of the privacy-consent canvas: personalised advertising allowed.
#include "engine/core/Component.h"

class PrivacyConsentAgreeButtonScript_ : public engine::Component {
    ENGINE_COMPONENT(PrivacyConsentAgreeButtonScript_)
public:
    void TurnOnAdTracking_();
    void OnStart() override;

private:
    void ClickButton_();
    engine::Routine ClickRoutine();
};
