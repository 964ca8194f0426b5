#pragma once
// The close button of the connection-warning canvas.
#include "engine/core/Component.h"

class CloseConnectionWarningButtonScript_ : public engine::Component {
    ENGINE_COMPONENT(CloseConnectionWarningButtonScript_)
public:
    void OnStart() override;

private:
    void ClickButton_();
    engine::Routine ClickRoutine();
};
