/*
 * Plays the click sound and asks DataController_ for a sign-in whenever the button is pressed.
 */
#include "game/services/GoogleSignInButtonScript.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "game/core/StoredComponents_.h"
#include "game/data/DataController_.h"
#include "game/ui/MenuButton.h"

void GoogleSignInButtonScript::OnStart() {
    button_ = menu_button::OwnButton(*this);
    if (StoredComponents_::GoogleSignInButton) {
        // Switched off and on again, so the object ends up active whatever state the scene gave
        // it.
        StoredComponents_::GoogleSignInButton->SetActive(false);
        StoredComponents_::GoogleSignInButton->SetActive(true);
    }
    if (button_) button_->onClick().AddListener([this] { ClickButton_(); });
}

void GoogleSignInButtonScript::ClickButton_() {
    menu_button::PlayClickSound();
    DataController_::SignInGoogle_(false);
}
