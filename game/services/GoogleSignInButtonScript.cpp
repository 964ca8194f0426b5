/*
 * Starts a sign-in on each click and turns its answer into one of three notices. The answer comes
 * through a callback that may outlast this component.
 */
#include "game/services/GoogleSignInButtonScript.h"

#include "engine/core/SceneObject.h"
#include "game/core/StoredComponents_.h"
#include "game/data/DataController_.h"
#include "game/services/InGameNotice.h"
#include "game/ui/MenuButton.h"
#include "platform/Services.h"

void GoogleSignInButtonScript::OnStart() {
    if (StoredComponents_::GoogleSignInButton) {
        StoredComponents_::GoogleSignInButton->SetActive(false);
        StoredComponents_::GoogleSignInButton->SetActive(true);
    }
    button_ = menu_button::Listen(*this, [this] { ClickButton_(); });
}

// The callback shares this flag, so a late answer finds it false and shows nothing.
void GoogleSignInButtonScript::OnDestroy() { *alive_ = false; }

void GoogleSignInButtonScript::ClickButton_() {
    menu_button::PlayClickSound();
    const bool hasService = platform::Services::Current().games != nullptr;
    // The callback holds the flag and the service check by value and never touches the component
    // itself.
    DataController_::SignInGoogle_(false, [alive = alive_, hasService](bool signedIn) {
        if (!*alive) return;
        InGameNotice::Show(signedIn     ? "Signed in: your best scores go on the leaderboard"
                           : hasService ? "Not signed in: try again in a moment"
                                        : "Not signed in: this version has no leaderboard service");
    });
}
