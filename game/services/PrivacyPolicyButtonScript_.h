#pragma once
// The privacy-policy button: opens the policy page of the game's web server in the browser.
#include "engine/core/Component.h"

class PrivacyPolicyButtonScript_ : public engine::Component {
    ENGINE_COMPONENT(PrivacyPolicyButtonScript_)
public:
    void OpenPrivacyPolicy_();
    void OnStart() override;

private:
    void ClickButton_();
    engine::Routine ClickRoutine();
};
