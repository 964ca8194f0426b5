/*
 * Snaps a sideways row of pages to one page and keeps the markers and the page buttons in step
 * with it. ProcessPlayerDragging_ is the per-frame step: it reads the pointer, picks a page once a
 * drag is over and glides the row there. TurnPage and ResetPanelPosition_ start the same glide
 * without a drag. They all share _startPosition_, _lerpRate_ and _minImageNum_, so every new glide
 * must record where the row is and set the rate to zero before MovePanel_ runs.
 */
#include "game/shop/ScrollingMenu_.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/base/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/routine/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Toggle.h"
#include "game/core/StoredComponents_.h"
#include "game/ui/AudioController_.h"
#include "game/ui/InterfaceParts.h"

using interface_parts::FindBelow;

ScrollingMenu_::ScrollingMenu_(engine::SceneObject* canvasObject_) {
    _dragThresholdPercent_ = 0.8f;
    _dragEndPosition_ = 1;
    _canvasObject_ = canvasObject_;
    if (!_canvasObject_) return;
    canvas = _canvasObject_->GetComponent<engine::Canvas>();
    const engine::Transform* panel = _canvasObject_->transform().Find("Panel");
    const engine::Transform* row = _canvasObject_->transform().Find("Panel/ScrollPanel");
    if (panel) {
        _mainPanelRectTransform_ = engine::RectTransform::Of(panel->object());
        scrollView = panel->object().GetComponent<engine::ScrollView>();
    }
    if (row) _scrollPanelRectTransform_ = engine::RectTransform::Of(row->object());
    if (!_mainPanelRectTransform_ || !_scrollPanelRectTransform_) {
        engine::Log::Error(_canvasObject_->name() + " has no Panel/ScrollPanel rectangles: its pages do not snap");
        // Both pointers are cleared together, so the other methods need to test only the row's
        // rectangle to know whether the menu can move.
        _mainPanelRectTransform_ = nullptr;
        _scrollPanelRectTransform_ = nullptr;
        return;
    }

    const engine::Transform* markerPanel = _canvasObject_->transform().Find("Panel/MarkerPanel");
    const int pages = row->childCount();
    _UIElements_.assign(static_cast<std::size_t>(pages), nullptr);
    _markers_.assign(static_cast<std::size_t>(pages), nullptr);
    for (int i = 0; i < pages; ++i) {
        _UIElements_[static_cast<std::size_t>(i)] = &row->GetChild(i)->object();
        // Markers are matched to pages by child order. A page beyond the last marker gets a null
        // entry, which SetMarker_ skips.
        const engine::Transform* marker = markerPanel && i < markerPanel->childCount() ? markerPanel->GetChild(i) : nullptr;
        engine::Toggle* toggle = marker ? marker->object().GetComponent<engine::Toggle>() : nullptr;
        _markers_[static_cast<std::size_t>(i)] = toggle;
        _areMarkersActive_ = toggle != nullptr;
    }

    if (pages >= 2) {
        const engine::RectTransform* first = engine::RectTransform::Of(*_UIElements_[0]);
        const engine::RectTransform* second = engine::RectTransform::Of(*_UIElements_[1]);
        if (first && second) {
            // Page n is later placed at n times this distance, so the pages must be evenly spaced.
            // The cast drops fractions: pages at 0 and 700.6 give 700.
            _UIElementDistance_ = static_cast<int>(std::fabs(second->anchoredPosition().x - first->anchoredPosition().x));
        }
    }
    const engine::Vec2 p = _scrollPanelRectTransform_->anchoredPosition();
    _startPosition_ = {p.x, p.y, 0};

    previousButton = FindBelow(_canvasObject_->transform(), "PreviousPageButton");
    nextButton = FindBelow(_canvasObject_->transform(), "NextPageButton");
    for (auto [button, step] : {std::pair{previousButton, -1}, std::pair{nextButton, 1}}) {
        engine::Button* b = button ? button->GetComponent<engine::Button>() : nullptr;
        if (!b) continue;
        // The listener keeps this menu's address, so the menu must stay where it is for as long as
        // the buttons can be clicked. The step is copied because the loop variable ends with its
        // turn.
        b->onClick().AddListener([this, step = step] {
            if (StoredComponents_::AudioController_) StoredComponents_::AudioController_->PlayAudio_(StoredComponents_::ButtonClickSound_, 1);
            TurnPage(step);
        });
    }
    ShowPageButtons();
}

void ScrollingMenu_::ProcessPlayerDragging_() {
    if (!_scrollPanelRectTransform_) return;
    // A hidden row keeps the page it settled on: no momentum left from before carries it off.
    if (canvas && !canvas->isShown() && scrollView) scrollView->StopMovement();
    _dragging_ = CheckForMouseDrag_();
    // A reset outranks the player's drag: until MovePanel_ clears the flag, the row keeps gliding
    // to the first page.
    if (_panelResetting_) {
        MovePanel_(0);
        return;
    }
    if (!_dragging_) {
        // The first frame without a drag picks the page and records the start; the frames after it
        // move the row. The flag stays set after arrival, so the row is held on its page until the
        // next drag.
        if (_startMovingPanel_) {
            MovePanel_(_minImageNum_);
        } else {
            SetupPanelForMouseRelease_();
        }
    } else {
        _startMovingPanel_ = false;
    }
}

void ScrollingMenu_::TurnPage(int step) {
    if (!_scrollPanelRectTransform_ || _UIElements_.empty()) return;
    const int last = static_cast<int>(_UIElements_.size()) - 1;
    const int page = std::clamp(_minImageNum_ + step, 0, last);
    // A step past either end is clamped back to the present page and ends here, leaving a glide
    // already under way undisturbed.
    if (page == _minImageNum_) return;
    if (scrollView) scrollView->StopMovement();
    SetStartPositionForPanelLerp_();
    _minImageNum_ = page;
    // SnapPage falls back on _currentImageNum_, so it has to follow each page chosen without a
    // drag.
    _currentImageNum_ = page;
    _panelResetting_ = false;
    _startMovingPanel_ = true;
    _lerpRate_ = 0;
    if (_areMarkersActive_) SetMarker_(page, _markers_);
    ShowPageButtons();
}

void ScrollingMenu_::TurnPageFromKeys(bool inFront) {
    if (!inFront || !canvas || !canvas->isShown() || _dragging_) return;
    // The sideways keys are the pages' while the menu is in front, not the focus ring's.
    if (engine::EventSystem* events = engine::EventSystem::current()) events->TakeSideKeys();
    using engine::GamepadButton;
    using engine::Input;
    using engine::Key;
    int step = 0;
    // At most one page is turned per call: left wins over right, and the wheel counts only when no
    // key or button was pressed.
    if (Input::GetKeyDown(Key::Left) || Input::GetKeyDown(Key::PageUp) || Input::GetButtonDown(GamepadButton::DpadLeft) ||
        Input::GetButtonDown(GamepadButton::StickLeft) || Input::GetButtonDown(GamepadButton::LeftShoulder)) {
        step = -1;
    } else if (Input::GetKeyDown(Key::Right) || Input::GetKeyDown(Key::PageDown) ||
               Input::GetButtonDown(GamepadButton::DpadRight) || Input::GetButtonDown(GamepadButton::StickRight) ||
               Input::GetButtonDown(GamepadButton::RightShoulder)) {
        step = 1;
    } else if (Input::wheelDelta() != 0) {
        // Turned away from the player is back toward the first page, like scrolling up a list.
        step = Input::wheelDelta() > 0 ? -1 : 1;
    }
    if (step != 0) TurnPage(step);
}

void ScrollingMenu_::ShowPageButtons() {
    const int last = static_cast<int>(_UIElements_.size()) - 1;
    // The previous button is hidden on the first page and the next button on the last. SetActive
    // is called only when the state really changes.
    if (previousButton && previousButton->activeSelf() != (_minImageNum_ > 0)) previousButton->SetActive(_minImageNum_ > 0);
    if (nextButton && nextButton->activeSelf() != (_minImageNum_ < last)) nextButton->SetActive(_minImageNum_ < last);
}

void ScrollingMenu_::ResetPanelPosition_() {
    _panelResetting_ = true;
    // The glide starts from where the row is now, and the first page stays chosen afterwards:
    // otherwise the row would jump there and straight back to the page it had left.
    SetStartPositionForPanelLerp_();
    _lerpRate_ = 0;
    _minImageNum_ = 0;
    _currentImageNum_ = 0;
    _startMovingPanel_ = true;
    if (_areMarkersActive_) SetMarker_(0, _markers_);
    ShowPageButtons();
}

// A press starts a drag wherever it lands; after that the drag lasts only while the held pointer
// is over the main panel. The end position is recorded on release, and SnapPage compares it with
// the start to tell the direction.
bool ScrollingMenu_::CheckForMouseDrag_() {
    if (engine::Input::GetPointerDown()) {
        _dragStartPosition_ = engine::Input::pointerPosition().x;
        return true;
    }
    if (!engine::Input::GetPointer()) {
        if (engine::Input::GetPointerUp()) _dragEndPosition_ = engine::Input::pointerPosition().x;
        return false;
    }
    return _mainPanelRectTransform_->ContainsScreenPoint(engine::Input::pointerPosition());
}

void ScrollingMenu_::SetupPanelForMouseRelease_() {
    SetStartPositionForPanelLerp_();
    _minImageNum_ = CalculateMinDist_();
    _startMovingPanel_ = true;
    if (_areMarkersActive_) SetMarker_(_minImageNum_, _markers_);
    _lerpRate_ = 0;
    ShowPageButtons();
}

// Picks the page for a released row. With a spacing of 700 and a threshold of 0.8 the margin is
// 560, so a page turns once the row has moved more than 140, a fifth of the spacing, from where it
// rested.
int ScrollingMenu_::SnapPage(float rowX, int spacing, std::size_t pageCount, float dragStart, float dragEnd,
                              float threshold, int previous) {
    // In doubles, with the threshold rounded: 0.8f is a hair above 0.8, and a release exactly 0.2 of
    // the spacing past a page must stay on that page.
    const double offset = -static_cast<double>(rowX);  // the scroll offset in pages, times the spacing
    const double d = spacing;
    const double margin = std::round(static_cast<double>(threshold) * 1e6) / 1e6 * d;
    const int last = static_cast<int>(pageCount) - 1;
    int result = previous;
    // Dragged to the right, toward earlier pages: the lowest page that passes wins, as the loop
    // runs downward. From page 1 at offset 700, a release at 500 gives page 0 because 560 > 500,
    // while one at 600 stays on page 1.
    if (dragStart < dragEnd) {
        for (int n = last; n >= 0; --n) {
            if (n * d + margin > offset) result = n;
        }
    } else {
        // Dragged to the left, or not moved at all: the highest page that passes wins. From page
        // 0, a release at offset 150 gives page 1 because 700 - 560 < 150, while exactly 140 stays
        // on page 0. A plain tap on a resting row keeps its page.
        for (int i = 0; i <= last; ++i) {
            if (i * d - margin < offset) result = i;
        }
    }
    // Still `previous` when no page passed, as with an empty row or one pulled far beyond its end.
    return result;
}

int ScrollingMenu_::CalculateMinDist_() {
    _currentImageNum_ = SnapPage(_scrollPanelRectTransform_->anchoredPosition().x, _UIElementDistance_, _UIElements_.size(),
                                  _dragStartPosition_, _dragEndPosition_, _dragThresholdPercent_, _currentImageNum_);
    return _currentImageNum_;
}

// Places the row between the recorded start and the page by the rate, not by its last position.
// The rate grows by 5 a second, so a glide takes 0.2 seconds; a frame of 0.02 seconds covers a
// tenth of the way.
void ScrollingMenu_::MovePanel_(int minImageNum_) {
    const engine::Vec3 target = SetEndPosition_(minImageNum_);
    const engine::Vec3 gap = target - _startPosition_;
    if (gap.x * gap.x + gap.y * gap.y + gap.z * gap.z >= 1e-10f) {
        _lerpRate_ += engine::Time::deltaTime() * 5;
        const float f = std::clamp(_lerpRate_, 0.0f, 1.0f);
        const engine::Vec3 p = _startPosition_ + gap * f;
        _scrollPanelRectTransform_->SetAnchoredPosition({p.x, p.y});
    }
    // A row that starts on its target skips the block above and its rate stays at 0. Zero must
    // therefore count as finished too, or a reset made on the first page would never end and would
    // shut out dragging.
    if (_lerpRate_ > 0.99f || _lerpRate_ == 0) _panelResetting_ = false;
}

// The row moves left as the page number rises: page 2 at a spacing of 700 rests at x = -1400. The
// row's present height is kept, so a glide is purely sideways.
engine::Vec3 ScrollingMenu_::SetEndPosition_(int minImageNum_) const {
    return {-static_cast<float>(minImageNum_) * static_cast<float>(_UIElementDistance_),
            _scrollPanelRectTransform_->anchoredPosition().y, 0};
}

void ScrollingMenu_::SetMarker_(int minImageNum_, std::vector<engine::Toggle*>& markers_) {
    for (std::size_t i = 0; i < markers_.size(); ++i) {
        if (markers_[i]) markers_[i]->SetIsOn(static_cast<int>(i) == minImageNum_);
    }
}

void ScrollingMenu_::SetStartPositionForPanelLerp_() {
    const engine::Vec2 p = _scrollPanelRectTransform_->anchoredPosition();
    _startPosition_ = {p.x, p.y, 0};
}
