#include "game/ui/TutorialController_.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "game/core/GameController_.h"
#include "game/core/StoredComponents_.h"
#include "game/services/InGameDialog.h"
#include "game/ui/InterfaceParts.h"
#include "game/ui/MenuButton.h"
#include "game/ui/UIController_.h"

using S = StoredComponents_;

using interface_parts::FindBelow;

void TutorialController_::OnStart() {
    _tutorialCanvasObject_ = S::TutorialCanvas_ ? &S::TutorialCanvas_->object() : nullptr;
    _tutorialScrollingPanel_ = std::make_unique<ScrollingMenu_>(_tutorialCanvasObject_);
    engine::SceneObject* play = _tutorialCanvasObject_ ? FindBelow(_tutorialCanvasObject_->transform(), "TutorialPlayButton") : nullptr;
    if (engine::Button* button = play ? play->GetComponent<engine::Button>() : nullptr) {
        button->onClick().AddListener([this] { StartRoutine(PlayRoutine()); });
    }
}

void TutorialController_::OnUpdate() {
    if (!_tutorialScrollingPanel_) return;
    _tutorialScrollingPanel_->ProcessPlayerDragging_();
    const UIController_* ui = S::UIController_;
    _tutorialScrollingPanel_->TurnPageFromKeys(!InGameDialog::Current() && !(ui && ui->_isConnectionWarningActive));
}

// The last page's play button: the tutorial closes as its close button closes it, and when that
// leads to the main menu (straight away, or through the settings it was opened from) a round starts
// as the menu's play button starts one. A daily reward that is due comes first.
engine::Routine TutorialController_::PlayRoutine() {
    return menu_button::Click([] { menu_button::SetInteractable(S::PrivacyButton_, true); }, [] {
        UIController_* ui = S::UIController_;
        if (!ui) return;
        ui->CloseTutorial_();
        if (ui->_isSettingsActivated_) ui->CloseSettings_();
        if (!ui->isMainMenuUIActivated_) return;
        ui->DeactivateMainMenuButtons();
        if (S::GameController_) S::GameController_->StartGame_();
    });
}
