#include "game/services/FeedbackButtonScript_.h"

#include "engine/ui/Button.h"
#include "game/core/StoredComponents_.h"
#include "game/services/WebPage.h"
#include "game/ui/MenuButton.h"
#include "game/ui/UIController_.h"

void FeedbackButtonScript_::OnStart() {
    _feedbackButton_ = menu_button::OwnButton(*this);
    if (_feedbackButton_) _feedbackButton_->onClick().AddListener([this] { ClickButton_(); });
}

void FeedbackButtonScript_::ClickButton_() { StartRoutine(ClickRoutine()); }

engine::Routine FeedbackButtonScript_::ClickRoutine() {
    menu_button::PlayClickSound();
    if (StoredComponents_::UIController_) StoredComponents_::UIController_->DeactivateMainMenuButtons();
    co_await engine::Seconds(StoredComponents_::ButtonClickDelay);
    if (StoredComponents_::UIController_) StoredComponents_::UIController_->ActivateMainMenuButtons();
    OpenFeedBack();
}

void FeedbackButtonScript_::OpenFeedBack() { web_page::Open("/feedback/"); }
