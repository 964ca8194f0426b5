/*
 * Builds interface objects under a given parent, with the later functions resting on the earlier
 * ones. Element makes a named object with a size and position; Picture and Label put an image or a
 * text field on such an object, and Caption stacks two Labels to get a shadowed word. FindBelow
 * goes the other way and looks up an existing object by name in a subtree.
 */
#include "game/ui/InterfaceParts.h"

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/SpriteRef.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextField.h"

namespace interface_parts {

engine::SceneObject* Element(engine::World& world, const char* name, engine::Transform& parent, engine::Vec2 position,
                             engine::Vec2 size) {
    engine::SceneObject* o = world.CreateObject(name, &parent);
    engine::RectTransform& r = engine::RectTransform::Ensure(*o);
    r.SetSizeDelta(size);
    r.SetAnchoredPosition(position);
    return o;
}

engine::Image* Picture(engine::World& world, const char* name, engine::Transform& parent, std::string_view sheet,
                       std::string_view sprite, engine::Vec2 position, engine::Vec2 size, bool sliced) {
    engine::SceneObject* o = Element(world, name, parent, position, size);
    engine::Image* image = o->AddComponent<engine::Image>();
    image->SetSprite(engine::LoadSheetSprite(std::string(sheet), sprite));
    if (sliced) image->SetType(engine::Image::Type::Sliced);
    image->SetRaycastTarget(false);
    return image;
}

engine::TextField* Label(engine::World& world, engine::Transform& parent, std::string_view text, float size,
                         engine::Vec2 position, engine::Vec2 box, engine::Vec4 colour, engine::TextAlignH align) {
    // Each label's object has this same name, so FindBelow with "Text" gives just the first label
    // of a subtree.
    engine::SceneObject* o = Element(world, "Text", parent, position, box);
    engine::TextField* t = o->AddComponent<engine::TextField>();
    t->SetRichText(false);
    t->SetFont(kBoldFont);
    t->SetFontSize(size);
    t->SetAlignment(align, engine::TextAlignV::Middle);
    t->SetColor(colour);
    t->SetRaycastTarget(false);
    t->SetText(text);
    return t;
}

engine::TextField* Caption(engine::World& world, engine::Transform& parent, std::string_view text, float size,
                           engine::Vec2 position, engine::Vec2 box, engine::TextAlignH align, engine::TextField** shadow) {
    std::string upper(text);
    // Only a to z change; any other byte, such as part of a UTF-8 character, passes through as it
    // is.
    for (char& c : upper) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    // The shadow's offset grows with the font: at size 50 its y is 4.5 units less than the text's.
    const float drop = size * 0.09f;
    engine::TextField* under = Label(world, parent, upper, size, {position.x, position.y - drop}, box, kInk, align);
    if (shadow) *shadow = under;
    return Label(world, parent, upper, size, position, box, kWhite, align);
}

engine::SceneObject* FindBelow(const engine::Transform& from, std::string_view name) {
    for (const engine::Transform* child : from.children()) {
        // A match deep inside the first child is returned before the second child itself is
        // tested; `from` is not tested.
        if (child->object().name() == name) return &child->object();
        if (engine::SceneObject* found = FindBelow(*child, name)) return found;
    }
    return nullptr;
}

}  // namespace interface_parts
