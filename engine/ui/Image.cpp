/*
 * Turns an image's rectangle, sprite and fill settings into screen quads for the draw list. A
 * sliced image with a bordered sprite goes to the nine-slice routine, which emits up to nine
 * quads; the other cases end in a single quad, after the rectangle has been fitted to the sprite's
 * proportions and then cut to the filled part. Loading, the optional sizing to the sprite and the
 * animation setters change only the stored state and the rectangle, which the next draw reads.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "engine/anim/AnimatedProperties.h"
#include "engine/app/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Sprite.h"
#include "engine/ui/SpriteRef.h"

namespace engine {

void Image::SetNativeSize() {
    const Sprite* s = activeSprite();
    // Without a sprite there is no size to take, so the rectangle stays as it is.
    if (!s) return;
    rectTransform().SetSize(SpritePixelSize(s));
}

// Clamping here keeps the fill arithmetic in drawing inside the rectangle and the sprite, also for
// animated values.
void Image::SetFillAmount(float f) { fillAmount_ = std::clamp(f, 0.0f, 1.0f); }

void Image::AppendDrawItems(const UiDrawContext& ctx) const {
    const RectTransform* rt = RectTransform::Of(object());
    if (!rt) return;
    Rect r = rt->rect();
    const Sprite* s = activeSprite();
    if (type_ == Type::Sliced && s && s->hasBorder()) {
        const Vec4 color = drawnColor();
        if (color.a > 0) AppendSlicedSprite(ctx, transform(), r, *s, color);
        return;
    }
    if (preserveAspect_ && s) {
        const Vec2 px = SpritePixelSize(s);
        if (px.x > 0 && px.y > 0 && r.width() > 0 && r.height() > 0) {
            const float want = px.x / px.y;
            const Vec2 c = r.center();
            Vec2 size = r.size();
            // A 100 by 50 sprite wants a ratio of 2. In a 300 by 100 rectangle the ratio is 3, so
            // the width drops to 200, the height stays 100 and the result is centred.
            if (size.x / size.y > want) {
                size.x = size.y * want;
            } else {
                size.y = size.x / want;
            }
            r = {c - size * 0.5f, c + size * 0.5f};
        }
    }
    Vec2 uvMin{0, 0};
    Vec2 uvMax{1, 1};
    if (type_ == Type::Filled) {
        if (fillAmount_ <= 0) return;
        const int axis = fillMethod_ == FillMethod::Horizontal ? 0 : 1;
        // Runs after the aspect fit, so the fill covers a share of the fitted picture and not of
        // the whole rectangle.
        const float span = r.max[axis] - r.min[axis];
        if (fillReversed_) {
            // The rectangle and the texture range are cut by the same share, so the sprite is
            // revealed rather than squashed. With a span of 200 and an amount of 0.25, the last 50
            // units remain and the texture starts at 0.75.
            r.min[axis] = r.max[axis] - span * fillAmount_;
            uvMin[axis] = 1 - fillAmount_;
        } else {
            r.max[axis] = r.min[axis] + span * fillAmount_;
            uvMax[axis] = fillAmount_;
        }
    }
    const Vec4 color = drawnColor();
    if (color.a <= 0) return;
    const Transform& t = transform();
    UiDrawItem& item = ctx.Add(UiDrawItem::Kind::Quad);
    // Corners run bottom-left, top-left, top-right, bottom-right in local space; the sliced quads
    // use the same order.
    item.corners[0] = ctx.ToScreen(t.TransformPoint({r.min.x, r.min.y, 0}));
    item.corners[1] = ctx.ToScreen(t.TransformPoint({r.min.x, r.max.y, 0}));
    item.corners[2] = ctx.ToScreen(t.TransformPoint({r.max.x, r.max.y, 0}));
    item.corners[3] = ctx.ToScreen(t.TransformPoint({r.max.x, r.min.y, 0}));
    item.uvMin = uvMin;
    item.uvMax = uvMax;
    item.sprite = s;
    item.color = color;
}

void AppendSlicedSprite(const UiDrawContext& ctx, const Transform& t, const Rect& r, const Sprite& s, const Vec4& color) {
    // Written as a negated test so that a NaN size is turned away too.
    if (!(r.width() > 0 && r.height() > 0)) return;
    const Vec2 px = SpritePixelSize(&s);
    if (!(px.x > 0 && px.y > 0)) return;
    const std::array<int, 4> b = s.border();
    // Borders that overrun the sprite (a slip in a sheet index) would run the slices backwards.
    const float left = std::clamp(static_cast<float>(b[0]), 0.0f, px.x);
    // The second border of each pair gets only what the first leaves. On a sprite 32 pixels wide,
    // borders of 20 and 20 become 20 and 12.
    const float right = std::clamp(static_cast<float>(b[2]), 0.0f, px.x - left);
    const float bottom = std::clamp(static_cast<float>(b[1]), 0.0f, px.y);
    const float top = std::clamp(static_cast<float>(b[3]), 0.0f, px.y - bottom);
    // One factor for all four borders: a corner keeps its shape when the rectangle squeezes it.
    float k = 1;
    // Borders of 20 and 10 in a rectangle 30 wide give k = 30 / 40 = 0.75, so they are drawn 15
    // and 7.5 wide. The height test can lower k further.
    if (const float widest = std::max(left, right); widest * 2 > r.width()) k = std::min(k, r.width() / (widest * 2));
    if (const float tallest = std::max(bottom, top); tallest * 2 > r.height()) k = std::min(k, r.height() / (tallest * 2));
    // The max keeps the third grid line from falling before the second through rounding when the
    // borders meet in the middle.
    const float xs[4] = {r.min.x, r.min.x + left * k, std::max(r.min.x + left * k, r.max.x - right * k), r.max.x};
    const float ys[4] = {r.min.y, r.min.y + bottom * k, std::max(r.min.y + bottom * k, r.max.y - top * k), r.max.y};
    // Texture cuts use the unscaled borders, so a squeezed corner still shows its whole piece of
    // the sprite.
    const float us[4] = {0, left / px.x, 1 - right / px.x, 1};
    const float vs[4] = {0, bottom / px.y, 1 - top / px.y, 1};
    // Neighbouring slices take their shared corners from the same grid point, so no seam opens
    // between them however the element is turned or scaled.
    Vec2 grid[4][4];
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) grid[j][i] = ctx.ToScreen(t.TransformPoint({xs[i], ys[j], 0}));
    }
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            // A side without a border, or a centre the borders squeezed out.
            if (!(xs[i + 1] > xs[i]) || !(ys[j + 1] > ys[j])) continue;
            UiDrawItem& item = ctx.Add(UiDrawItem::Kind::Quad);
            item.corners[0] = grid[j][i];
            item.corners[1] = grid[j + 1][i];
            item.corners[2] = grid[j + 1][i + 1];
            item.corners[3] = grid[j][i + 1];
            item.uvMin = {us[i], vs[j]};
            item.uvMax = {us[i + 1], vs[j + 1]};
            item.sprite = &s;
            item.color = color;
        }
    }
}

void Image::Load(const nlohmann::json& p) {
    Graphic::Load(p);
    // A missing or null reference leaves the current sprite in place.
    if (auto it = p.find("sprite"); it != p.end() && !it->is_null()) sprite_ = LoadSpriteRef(*it);
    // An absent type means simple, even if another type was set before loading; the fill amount,
    // by contrast, keeps its current value when absent.
    const std::string type = ui_json::ReadString(p, "type", "simple");
    if (type == "filled") {
        type_ = Type::Filled;
    } else if (type == "sliced") {
        type_ = Type::Sliced;
    } else {
        if (type != "simple") Log::Warning("Unknown image type \"" + type + "\" on " + object().name());
        type_ = Type::Simple;
    }
    SetFillAmount(ui_json::ReadFloat(p, "fillAmount", fillAmount_));
    fillMethod_ = ui_json::ReadString(p, "fillMethod", "horizontal") == "vertical" ? FillMethod::Vertical : FillMethod::Horizontal;
    fillReversed_ = ui_json::ReadBool(p, "fillReversed", fillReversed_);
    preserveAspect_ = ui_json::ReadBool(p, "preserveAspect", preserveAspect_);
    // Only remembered here; the sizing itself waits for OnCreate.
    nativeSizeOnCreate_ = ui_json::ReadBool(p, "nativeSize", false);
}

void Image::OnCreate() {
    Graphic::OnCreate();
    // Once every component of the object exists, so the rectangle is the scene file's own.
    if (nativeSizeOnCreate_) SetNativeSize();
}

void Image::Dump(nlohmann::json& out) const {
    Graphic::Dump(out);
    out["sprite"] = std::string(SpriteName(activeSprite()));
}

void Image::RegisterAnimatedProperties() {
    // The setters cast without a check, which relies on their being called only for components
    // registered under this kind name.
    AnimatedProperties::RegisterColor(
        kKindName, [](const Component& c) { return static_cast<const Image&>(c).color(); },
        [](Component& c, const glm::vec4& v) { static_cast<Image&>(c).SetColor(v); });
    AnimatedProperties::RegisterSprite(kKindName, [](Component& c, const Sprite* s) { static_cast<Image&>(c).SetSprite(s); });
    AnimatedProperties::RegisterFloat(kKindName, "fillAmount", [](Component& c, float v) { static_cast<Image&>(c).SetFillAmount(v); });
}

}  // namespace engine
