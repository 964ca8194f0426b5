#include <cmath>

#include "engine/render/RenderQueue.h"
#include "engine/render/Sprite.h"
#include "engine/render/Text.h"
#include "engine/ui/UiDraw.h"

namespace engine {

void SubmitUiDrawList(const UiDrawList& list, RenderQueue& queue) {
    for (const UiDrawItem& item : list) {
        QuadDraw q;
        if (item.kind == UiDrawItem::Kind::Text) {
            // Rendered at its screen size and laid on the screen as a quad, so scaling or turning the
            // field moves the texture instead of making a new one.
            const Font* font = render_detail::FontByPath(item.font);
            if (!font) continue;
            const TextImage img = RenderText(*font, item.text, static_cast<int>(std::lround(item.pixelSize)), item.bold);
            if (!img.texture) continue;
            const Vec2 w = item.axisX * static_cast<float>(img.width);
            const Vec2 h = item.axisY * static_cast<float>(img.height);
            q.texture = img.texture;
            q.region = {0, 0, static_cast<float>(img.width), static_cast<float>(img.height)};
            q.corners[0] = item.origin + h;
            q.corners[1] = item.origin;
            q.corners[2] = item.origin + w;
            q.corners[3] = item.origin + w + h;
        } else {
            if (item.sprite) q = QuadDraw::FromSprite(*item.sprite, item.uvMin, item.uvMax);
            for (int i = 0; i < 4; ++i) q.corners[i] = item.corners[i];
        }
        q.color = item.color;
        q.space = RenderSpace::Screen;
        q.key = {item.sortingLayer, item.sortingOrder, item.depth};
        q.clip = {item.clipped, item.clip.min, item.clip.max};
        queue.Submit(q);
    }
}

}  // namespace engine
