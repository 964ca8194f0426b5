#pragma once
// An image: a sprite (or a plain rectangle without one) stretched over its rectangle, tinted by its
// colour. A filled image shows only part of its sprite, from one edge (a bar, a countdown). A
// sliced image cuts a sprite that has a nine-slice border into nine parts so a panel can be drawn
// at any size without fattening its rim: the corners keep their size in canvas units (one sprite
// pixel each, so only the canvas scale changes them on screen), the edges stretch along their
// side and the centre both ways. When the rectangle is too small for them, all four borders
// shrink by one factor until no corner is larger than half the rectangle, so rounded corners stay
// round. A sliced image whose sprite has no border is drawn like a simple one; preserveAspect does
// not apply to it.
//
// Scene-file properties: "sprite" (a reference, SpriteRef.h), "type" ("simple", "filled" or "sliced"),
// "fillAmount", "fillMethod" ("horizontal" or "vertical"), "fillReversed", "preserveAspect",
// "nativeSize" (size the rectangle to the sprite when created).
#include <nlohmann/json_fwd.hpp>

#include "engine/ui/Graphic.h"

namespace engine {

class Transform;
struct UiDrawContext;

// Nine slices of a bordered sprite over `r`, a rectangle in the space of `t`: the corners keep
// their size, the edges and the centre stretch.
void AppendSlicedSprite(const UiDrawContext& context, const Transform& t, const Rect& r, const Sprite& sprite,
                        const Vec4& color);

class Sprite;

class Image : public Graphic {
    ENGINE_COMPONENT(Image)
public:
    enum class Type { Simple, Filled, Sliced };
    enum class FillMethod { Horizontal, Vertical };

    const Sprite* sprite() const { return sprite_; }
    void SetSprite(const Sprite* s) { sprite_ = s; }
    // Shown instead of the sprite while set (a button's swapped looks), leaving the sprite alone.
    const Sprite* overrideSprite() const { return override_; }
    void SetOverrideSprite(const Sprite* s) { override_ = s; }
    const Sprite* activeSprite() const { return override_ ? override_ : sprite_; }

    // Sizes the rectangle to the sprite's width and height in pixels (canvas units).
    void SetNativeSize();

    Type type() const { return type_; }
    void SetType(Type t) { type_ = t; }
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float f);
    FillMethod fillMethod() const { return fillMethod_; }
    void SetFillMethod(FillMethod m) { fillMethod_ = m; }
    // Filling starts at the left (bottom) edge, or at the right (top) one when reversed.
    bool fillReversed() const { return fillReversed_; }
    void SetFillReversed(bool r) { fillReversed_ = r; }
    // Keeps the sprite's proportions inside the rectangle.
    bool preserveAspect() const { return preserveAspect_; }
    void SetPreserveAspect(bool on) { preserveAspect_ = on; }

    void AppendDrawItems(const UiDrawContext& context) const override;
    void Load(const nlohmann::json& properties) override;
    void Dump(nlohmann::json& out) const override;
    void OnCreate() override;

    // Lets clips reach the image's colour, sprite and fill.
    static void RegisterAnimatedProperties();

private:

    const Sprite* sprite_ = nullptr;
    const Sprite* override_ = nullptr;
    Type type_ = Type::Simple;
    float fillAmount_ = 1;
    FillMethod fillMethod_ = FillMethod::Horizontal;
    bool fillReversed_ = false;
    bool preserveAspect_ = false;
    bool nativeSizeOnCreate_ = false;
};

}  // namespace engine
