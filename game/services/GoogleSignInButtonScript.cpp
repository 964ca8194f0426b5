#include "game/services/GoogleSignInButtonScript.h"

#include "engine/core/SceneObject.h"
#include "game/core/StoredComponents_.h"
#include "game/data/DataController_.h"
#include "game/services/InGameDialog.h"
#include "game/ui/MenuButton.h"
#include "platform/Services.h"

void GoogleSignInButtonScript::OnStart() {
    if (StoredComponents_::GoogleSignInButton) {
        StoredComponents_::GoogleSignInButton->SetActive(false);
        StoredComponents_::GoogleSignInButton->SetActive(true);
    }
    button_ = menu_button::Listen(*this, [this] { ClickButton_(); });
}

void GoogleSignInButtonScript::OnDestroy() { *alive_ = false; }

void GoogleSignInButtonScript::ClickButton_() {
    menu_button::PlayClickSound();
    const bool hasService = platform::Services::Current().games != nullptr;
    DataController_::SignInGoogle_(false, [alive = alive_, hasService](bool signedIn) {
        if (!*alive || InGameDialog::Current()) return;
        const char* line = signedIn      ? "You are signed in: your best scores go on the leaderboard."
                         : hasService    ? "Signing in did not work. Try again in a moment."
                                         : "This version of the game has no leaderboard service.";
        InGameDialog::Open(signedIn ? "Signed in" : "Not signed in", {line}, {{"OK", {}, true}}, {"LeaderboardIcon", {}});
    });
}
