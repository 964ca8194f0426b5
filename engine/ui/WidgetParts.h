#pragma once
// Widgets keep pointers to parts of themselves (a toggle's mark, a slider's fill, a scroll view's
// content). A part lives below the widget's object; before using one, a widget checks that it is
// still there, comparing pointers only, so a part that was destroyed is dropped instead of used.
#include "engine/core/SceneObject.h"

namespace engine::widget_parts {

inline bool Holds(const SceneObject& o, const Component* part) {
    for (const auto& c : o.components()) {
        if (c.get() == part) return !c->isDestroyRequested();
    }
    return false;
}

inline bool IsBelow(const Transform& root, const Component* part) {
    if (!part) return false;
    if (Holds(root.object(), part)) return true;
    for (const Transform* child : root.children()) {
        if (IsBelow(*child, part)) return true;
    }
    return false;
}

// The part if it is still below `root`, else nullptr (and the pointer is cleared).
template <class T>
T* Checked(const Transform& root, T*& part) {
    if (part && !IsBelow(root, part)) part = nullptr;
    return part;
}

}  // namespace engine::widget_parts
