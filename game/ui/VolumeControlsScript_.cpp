/*
 * Ties the two sound toggles to the saved mute settings, where a toggle that is on means muted.
 * OnStart attaches the listeners and then copies the saved values into the toggles. Each later
 * change reads the toggle, swaps its sprite, applies the mute and stores it: effects through the
 * listener volume, music through the source on the tagged object.
 */
#include "game/ui/VolumeControlsScript_.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/Toggle.h"
#include "game/core/StoredComponents_.h"
#include "game/data/DataController_.h"
#include "game/ui/MenuButton.h"

namespace {

void ShowToggleState(engine::Toggle& toggle) {
    // The first image on the toggle or among its children carries the on/off look.
    if (engine::Image* image = toggle.object().GetComponentInChildren<engine::Image>(true)) {
        image->SetSprite(toggle.isOn() ? StoredComponents_::ToggleOnSprtie_ : StoredComponents_::ToggleOffSprtie_);
    }
}

}  // namespace

void VolumeControlsScript_::OnStart() {
    _toggleCheckedOnStart = false;
    if (StoredComponents_::SfxToggle_) StoredComponents_::SfxToggle_->onValueChanged().AddListener([this](bool) { ToggleSFX_(); });
    if (StoredComponents_::MusicToggle_) StoredComponents_::MusicToggle_->onValueChanged().AddListener([this](bool) { ToggleMusic_(); });
    // Comes after the listeners are attached, so a change made here reaches them and the saved
    // mute is applied to the audio as well.
    CheckToggleState_();
}

void VolumeControlsScript_::CheckToggleState_() {
    if (StoredComponents_::SfxToggle_) StoredComponents_::SfxToggle_->SetIsOn(DataController_::_isSFXMuted_);
    if (StoredComponents_::MusicToggle_) StoredComponents_::MusicToggle_->SetIsOn(DataController_::_isMusicMuted_);
}

void VolumeControlsScript_::ToggleSFX_() {
    menu_button::PlayClickSound();
    engine::Toggle* toggle = StoredComponents_::SfxToggle_;
    if (!toggle) return;
    const bool muted = toggle->isOn();
    ShowToggleState(*toggle);
    // The listener volume silences everything, the music too.
    engine::AudioListener::SetVolume(muted ? 0.0f : 1.0f);
    DataController_::SetIsSFXMuted_(muted);
}

void VolumeControlsScript_::ToggleMusic_() {
    // The first change after the scene starts is the start-up synchronisation, not a click.
    if (_toggleCheckedOnStart) menu_button::PlayClickSound();
    engine::Toggle* toggle = StoredComponents_::MusicToggle_;
    if (!toggle) return;
    const bool muted = toggle->isOn();
    ShowToggleState(*toggle);
    // Looked up at each change, so no pointer to the music object is kept; if none is found, the
    // choice is still stored.
    if (engine::SceneObject* music = object().world().FindWithTag("MusicPlayer")) {
        if (engine::AudioSource* source = music->GetComponent<engine::AudioSource>()) source->SetMute(muted);
    }
    DataController_::SetIsMusicMuted_(muted);
    // Set after the sound check above, so from the next change on the music toggle clicks audibly.
    _toggleCheckedOnStart = true;
}
