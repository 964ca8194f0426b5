#include "engine/render/RenderQueue.h"
#include "engine/render/Sprite.h"
#include "engine/ui/UiDraw.h"

namespace engine {

void SubmitUiDrawList(const UiDrawList& list, RenderQueue& queue) {
    for (const UiDrawItem& item : list) {
        const SortKey key{item.sortingLayer, item.sortingOrder, item.depth};
        const ClipRect clip{item.clipped, item.clip.min, item.clip.max};
        if (item.kind == UiDrawItem::Kind::Text) {
            TextDraw t;
            t.text = item.text;
            t.font = item.font;
            t.pixelSize = item.pixelSize;
            t.bold = item.bold;
            t.origin = item.origin;
            t.color = item.color;
            t.space = RenderSpace::Screen;
            t.key = key;
            t.clip = clip;
            queue.SubmitText(t);
            continue;
        }
        QuadDraw q = item.sprite ? QuadDraw::FromSprite(*item.sprite, item.uvMin, item.uvMax) : QuadDraw{};
        for (int i = 0; i < 4; ++i) q.corners[i] = item.corners[i];
        q.color = item.color;
        q.space = RenderSpace::Screen;
        q.key = key;
        q.clip = clip;
        queue.Submit(q);
    }
}

}  // namespace engine
