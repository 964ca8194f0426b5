/*
 * A tap starts the menu's click routine, whose action hands a fixed path to web_page::Open; the
 * server's address is not known here.
 */
#include "game/services/PrivacyPolicyButtonScript_.h"

#include "game/services/WebPage.h"
#include "game/ui/MenuButton.h"

void PrivacyPolicyButtonScript_::OnStart() {
    menu_button::Listen(*this, [this] { ClickButton_(); });
}

void PrivacyPolicyButtonScript_::ClickButton_() { StartRoutine(ClickRoutine()); }

engine::Routine PrivacyPolicyButtonScript_::ClickRoutine() {
    return menu_button::Click({}, [this] { OpenPrivacyPolicy_(); });
}

void PrivacyPolicyButtonScript_::OpenPrivacyPolicy_() { web_page::Open("/privacy-policy/"); }
