#include "game/services/GoogleSignInButtonScript.h"

#include "engine/core/SceneObject.h"
#include "game/core/StoredComponents_.h"
#include "game/data/DataController_.h"
#include "game/ui/MenuButton.h"

void GoogleSignInButtonScript::OnStart() {
    if (StoredComponents_::GoogleSignInButton) {
        StoredComponents_::GoogleSignInButton->SetActive(false);
        StoredComponents_::GoogleSignInButton->SetActive(true);
    }
    button_ = menu_button::Listen(*this, [this] { ClickButton_(); });
}

void GoogleSignInButtonScript::ClickButton_() {
    menu_button::PlayClickSound();
    DataController_::SignInGoogle_(false);
}
