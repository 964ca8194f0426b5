/*
 * Turns a string into styled runs, lays them out in the field's rectangle and emits one draw item
 * per visible segment. The work is cached in two stages: Parse fills plain_ and runs_ from the
 * text, size and scale, and layout() places them when something it depends on has changed. Setters
 * that affect the runs call Parse, the others only clear layoutValid_. The caches are mutable so
 * that const drawing can refresh them, and parsing needs the field's object to be in a world,
 * whose context holds the scale.
 */
#include "engine/ui/TextField.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/base/Context.h"
#include "engine/base/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace engine {

void TextField::SetSizeScale(float scale) {
    Context* c = Context::Current();
    // Zero, negative and NaN scales are ignored. No field is told of the change; each one notices
    // it in layout() by comparing parsedScale_.
    if (c && scale > 0) c->textScale = scale;
}

float TextField::sizeScale() {
    const Context* c = Context::Current();
    return c ? c->textScale : 1;
}

float TextField::ContextScale() const { return object().world().context().textScale; }

void TextField::Parse() const {
    parsedScale_ = ContextScale();
    // The scale is multiplied into the run sizes here, so a new scale needs a new parse, not just
    // a new layout.
    ParseRichText(text_, richText_, fontSize_ * parsedScale_, plain_, runs_);
    // Old segments hold offsets into plain_ and indices into runs_, both just rewritten.
    layoutValid_ = false;
}

void TextField::SetText(std::string_view text) {
    if (text == text_) return;
    text_.assign(text);
    Parse();
}

void TextField::SetFont(std::string_view font) {
    if (font == font_) return;
    font_.assign(font);
    layoutValid_ = false;
}

void TextField::SetFontSize(float size) {
    // Written as !(size >= 0) so that NaN is refused along with negative sizes; zero is accepted.
    if (!(size >= 0) || size == fontSize_) return;
    fontSize_ = size;
    Parse();
}

void TextField::SetAlignment(TextAlignH h, TextAlignV v) {
    alignH_ = h;
    alignV_ = v;
    layoutValid_ = false;
}

void TextField::SetRichText(bool on) {
    if (on == richText_) return;
    richText_ = on;
    Parse();
}

void TextField::SetWordWrap(bool on) {
    wrap_ = on;
    layoutValid_ = false;
}

void TextField::SetLineSpacing(float s) {
    lineSpacing_ = s;
    layoutValid_ = false;
}

const TextLayoutResult& TextField::layout() const {
    const RectTransform* rt = RectTransform::Of(object());
    const Rect r = rt ? rt->rect() : Rect{};
    const Context& context = object().world().context();
    FontMetrics& metrics = FontMetrics::Of(context);
    // Must come before the validity test, since Parse clears layoutValid_ and so forces the new
    // layout below.
    if (parsedScale_ != context.textScale) Parse();
    // Nothing announces a resized rectangle or replaced metrics, so both are compared with those
    // of the last layout.
    if (!layoutValid_ || r.min != layoutRect_.min || r.max != layoutRect_.max || layoutMetrics_ != &metrics) {
        TextLayoutSettings s;
        s.font = font_;
        s.rect = r;
        s.wrap = wrap_;
        s.alignH = alignH_;
        s.alignV = alignV_;
        s.lineSpacing = lineSpacing_;
        LayoutText(plain_, runs_, s, metrics, layout_);
        layoutValid_ = true;
        layoutRect_ = r;
        layoutMetrics_ = &metrics;
    }
    return layout_;
}

// With wrapping on, the result depends on the current rectangle, because it measures the lines
// after they were wrapped.
Vec2 TextField::preferredSize() const {
    const TextLayoutResult& l = layout();
    return {l.width, l.height};
}

void TextField::AppendDrawItems(const UiDrawContext& ctx) const {
    if (plain_.empty() || ctx.pixelsPerUnit <= 0) return;
    const Vec4 base = drawnColor();
    if (base.a <= 0) return;
    // Called before runs_ is read, as it may parse again and replace the runs that the segments
    // index.
    const TextLayoutResult& l = layout();
    const Transform& t = transform();
    // One rendered pixel is 1 / pixelsPerUnit of the field's own units; the field's own scale and
    // turn then carry it to the screen.
    const float step = 1.0f / ctx.pixelsPerUnit;
    // Subtracting the transformed origin leaves only the step's scale and turn. At 2 pixels per
    // unit a run of size 36 is rendered at 72 pixels with a step of 0.5, so it still covers 36
    // units.
    const Vec2 o = ctx.ToScreen(t.TransformPoint({0, 0, 0}));
    const Vec2 axisX = ctx.ToScreen(t.TransformPoint({step, 0, 0})) - o;
    const Vec2 axisY = ctx.ToScreen(t.TransformPoint({0, -step, 0})) - o;
    for (const TextSegment& seg : l.segments) {
        const TextRun& run = runs_[seg.run];
        const float px = run.size * ctx.pixelsPerUnit;
        if (px < 1) continue;
        UiDrawItem& item = ctx.Add(UiDrawItem::Kind::Text);
        // Text and font are views into this field's strings, so the item must be consumed before
        // either string changes or the field is destroyed.
        item.text = std::string_view(plain_).substr(seg.start, seg.length);
        item.font = font_;
        item.bold = run.bold;
        item.pixelSize = px;
        Vec4 c = base;
        // A coloured run replaces the field's colour but still fades with it: alpha 0.5 in a field
        // at 0.5 draws at 0.25.
        if (run.colored) c = Vec4(run.color.r, run.color.g, run.color.b, run.color.a * base.a);
        item.color = c;
        item.origin = ctx.ToScreen(t.TransformPoint({seg.x, seg.top, 0}));
        item.axisX = axisX;
        item.axisY = axisY;
        // The segment's box as laid out, for hit checks and renderers without text of their own.
        item.corners[0] = ctx.ToScreen(t.TransformPoint({seg.x, seg.top - run.size, 0}));
        item.corners[1] = item.origin;
        item.corners[2] = ctx.ToScreen(t.TransformPoint({seg.x + seg.width, seg.top, 0}));
        item.corners[3] = ctx.ToScreen(t.TransformPoint({seg.x + seg.width, seg.top - run.size, 0}));
    }
}

// Assigns the fields directly rather than through the setters, so the text is parsed once at the
// end with all properties in place.
void TextField::Load(const nlohmann::json& p) {
    Graphic::Load(p);
    text_ = json_read::ReadString(p, "text", text_);
    font_ = json_read::ReadString(p, "font", font_);
    const float size = json_read::ReadFloat(p, "size", fontSize_);
    if (size >= 0) fontSize_ = size;
    const std::string align = json_read::ReadString(p, "alignment", "");
    if (!align.empty()) {
        // "topLeft" ... "bottomRight", or "left", "center", "right" for the middle row.
        static const struct {
            const char* name;
            TextAlignH h;
            TextAlignV v;
        } kAlign[] = {
            {"topLeft", TextAlignH::Left, TextAlignV::Top},         {"top", TextAlignH::Center, TextAlignV::Top},
            {"topRight", TextAlignH::Right, TextAlignV::Top},       {"left", TextAlignH::Left, TextAlignV::Middle},
            {"center", TextAlignH::Center, TextAlignV::Middle},     {"right", TextAlignH::Right, TextAlignV::Middle},
            {"bottomLeft", TextAlignH::Left, TextAlignV::Bottom},   {"bottom", TextAlignH::Center, TextAlignV::Bottom},
            {"bottomRight", TextAlignH::Right, TextAlignV::Bottom},
        };
        bool known = false;
        for (const auto& a : kAlign) {
            if (align == a.name) {
                alignH_ = a.h;
                alignV_ = a.v;
                known = true;
            }
        }
        // An unknown name leaves the alignment as it was.
        if (!known) Log::Warning("Unknown text alignment \"" + align + "\" on " + object().name());
    }
    richText_ = json_read::ReadBool(p, "richText", richText_);
    wrap_ = json_read::ReadBool(p, "wordWrap", wrap_);
    lineSpacing_ = json_read::ReadFloat(p, "lineSpacing", lineSpacing_);
    Parse();
}

void TextField::Dump(nlohmann::json& out) const {
    Graphic::Dump(out);
    out["text"] = text_;
}

}  // namespace engine
