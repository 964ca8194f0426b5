#pragma once
// The close button of the double-coins panel: shrinks the panel away; the end-of-round buttons are left as they are.
#include "engine/core/Component.h"

class CloseDoubleCoinsButtonScript : public engine::Component {
    ENGINE_COMPONENT(CloseDoubleCoinsButtonScript)
public:
    void OnStart() override;

private:
    void ClickButton_();
    engine::Routine ClickRoutine();
};
