#pragma once
// Connects the sound-effects and music toggles of the settings canvas to the audio and to the
// saved mute flags. A toggle that is on means muted.
#include "engine/core/Component.h"

class VolumeControlsScript_ : public engine::Component {
    ENGINE_COMPONENT(VolumeControlsScript_)
public:
    bool _toggleCheckedOnStart = false;

    void ToggleSFX_();
    void ToggleMusic_();
    void CheckToggleState_();

    void OnStart() override;
};
