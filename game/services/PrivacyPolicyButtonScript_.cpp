#include "game/services/PrivacyPolicyButtonScript_.h"

#include "engine/ui/Button.h"
#include "game/core/StoredComponents_.h"
#include "game/services/WebPage.h"
#include "game/ui/MenuButton.h"

void PrivacyPolicyButtonScript_::OnStart() {
    if (engine::Button* button = menu_button::OwnButton(*this)) button->onClick().AddListener([this] { ClickButton_(); });
}

void PrivacyPolicyButtonScript_::ClickButton_() { StartRoutine(ClickRoutine()); }

engine::Routine PrivacyPolicyButtonScript_::ClickRoutine() {
    menu_button::PlayClickSound();
    co_await engine::Seconds(StoredComponents_::ButtonClickDelay);
    OpenPrivacyPolicy_();
}

void PrivacyPolicyButtonScript_::OpenPrivacyPolicy_() { web_page::Open("/privacy-policy/"); }
