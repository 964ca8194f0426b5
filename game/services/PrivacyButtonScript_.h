#pragma once
// The privacy button of the settings canvas: opens the consent canvas again.
#include "engine/core/Component.h"

class PrivacyButtonScript_ : public engine::Component {
    ENGINE_COMPONENT(PrivacyButtonScript_)
public:
    void OnStart() override;

private:
    void ClickButton_();
    engine::Routine ClickRoutine();
};
