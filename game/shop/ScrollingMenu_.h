#pragma once
// A row of equally spaced pages that the player swipes sideways (the shop, the skin carousel, the
// tutorial). The canvas's scroll view moves the row under the finger; when the finger lifts, this
// decides which page the row settles on, glides it there in 0.2 s and lights that page's marker.
// Not a component: the owner of the canvas makes one and calls ProcessPlayerDragging_ every frame.
//
// The canvas it is made on holds "Panel" (the window, with the scroll view), "Panel/ScrollPanel"
// (the row, one child per page) and optionally "Panel/MarkerPanel" (child i marks page i) and the
// buttons "PreviousPageButton" and "NextPageButton" anywhere below it, each shown only where there
// is a page to go to. Besides a swipe, those buttons, the left and right keys (the d-pad, the
// shoulder buttons, page up and down) and the mouse wheel turn the page while the menu is in front.
#include <cstddef>
#include <vector>

#include "engine/base/Math.h"

namespace engine {
class Canvas;
class RectTransform;
class ScrollView;
class SceneObject;
class Toggle;
}  // namespace engine

class ScrollingMenu_ {
public:
    explicit ScrollingMenu_(engine::SceneObject* canvasObject_);

    // Once per frame, also while the canvas is hidden.
    void ProcessPlayerDragging_();
    // Glides the row back to the first page.
    void ResetPanelPosition_();
    // Glides to the page `step` pages on (negative: back), stopping at the first and last pages,
    // as a swipe there would.
    void TurnPage(int step);
    // Once per frame after ProcessPlayerDragging_: the keys and the wheel turn the page while the
    // menu is the one in front (its canvas shown, nothing open over it).
    void TurnPageFromKeys(bool inFront);

    // The page the snap rule picks. rowX is the row's anchored x, spacing the page spacing; a
    // release that moved the pointer right (dragStart < dragEnd) heads for earlier pages, any other
    // for later ones. A page is left once the row is released more than (1 - threshold) of the
    // spacing past it; with no page qualifying the previous choice stands.
    static int SnapPage(float rowX, int spacing, std::size_t pageCount, float dragStart, float dragEnd,
                         float threshold, int previous);

    engine::RectTransform* _scrollPanelRectTransform_ = nullptr;
    engine::RectTransform* _mainPanelRectTransform_ = nullptr;
    std::vector<engine::SceneObject*> _UIElements_;
    std::vector<engine::Toggle*> _markers_;
    bool _areMarkersActive_ = false;
    bool _dragging_ = false;
    int _UIElementDistance_ = 0;
    float _lerpRate_ = 0;
    engine::Vec3 _startPosition_{0, 0, 0};
    engine::SceneObject* _canvasObject_ = nullptr;
    bool _panelResetting_ = false;
    int _currentImageNum_ = 0;
    float _dragStartPosition_ = 0;
    float _dragEndPosition_ = 1;
    int _minImageNum_ = 0;
    float _dragThresholdPercent_ = 0.8f;
    bool _startMovingPanel_ = false;

private:
    bool CheckForMouseDrag_();
    void SetupPanelForMouseRelease_();
    int CalculateMinDist_();
    void MovePanel_(int minImageNum_);
    engine::Vec3 SetEndPosition_(int minImageNum_) const;
    void SetMarker_(int minImageNum_, std::vector<engine::Toggle*>& markers_);
    void SetStartPositionForPanelLerp_();

    void ShowPageButtons();

    engine::Canvas* canvas = nullptr;
    engine::ScrollView* scrollView = nullptr;
    engine::SceneObject* previousButton = nullptr;
    engine::SceneObject* nextButton = nullptr;
};
