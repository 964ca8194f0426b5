#pragma once
// Scene objects and their transforms. The world owns every object; parents and children are plain
// pointers into it. Children keep their order (index 0 is the first child).
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/base/Math.h"

namespace engine {

class ActivationBatch;
class Component;
class SceneObject;
class World;

class Transform {
public:
    explicit Transform(SceneObject& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject& object() const { return *owner_; }

    // Local placement, relative to the parent.
    const Vec3& localPosition() const { return localPosition_; }
    void SetLocalPosition(const Vec3& p);
    const Quat& localRotation() const { return Turn(); }
    void SetLocalRotation(const Quat& q);
    // SetLocalRotation(QuatFromZ(degrees)), the quaternion worked out only when something first reads
    // it: a body's turn, written back every physics step, costs no sine until then.
    void SetLocalRotationZ(float degrees);
    // The local rotation turns about z alone; asks nothing of a turn not yet worked out.
    bool LocalTurnAboutZOnly() const { return turnPending_ || (localRotation_.x == 0 && localRotation_.y == 0); }
    Vec3 localEulerAngles() const { return EulerFromQuat(Turn()); }
    void SetLocalEulerAngles(const Vec3& degrees) { SetLocalRotation(QuatFromEuler(degrees)); }
    const Vec3& localScale() const { return localScale_; }
    void SetLocalScale(const Vec3& s);

    // World placement.
    // A root's answer without a call: physics reads and writes every body's placement each step.
    Vec3 position() const { return parent_ ? PositionUnderParent() : localPosition_; }
    void SetPosition(const Vec3& p);
    Quat rotation() const { return parent_ ? RotationUnderParent() : Turn(); }
    void SetRotation(const Quat& q);
    Vec3 eulerAngles() const { return EulerFromQuat(rotation()); }
    void SetEulerAngles(const Vec3& degrees) { SetRotation(QuatFromEuler(degrees)); }
    // World scale as far as a product of scales can say it (exact without rotated, non-uniform parents).
    Vec3 lossyScale() const;

    // Own axes in world space.
    Vec3 up() const { return rotation() * Vec3(0, 1, 0); }
    Vec3 right() const { return rotation() * Vec3(1, 0, 0); }

    // Moves along the own axes (rotation applied, scale not).
    void Translate(const Vec3& delta) { SetPosition(position() + rotation() * delta); }
    void TranslateWorld(const Vec3& delta) { SetPosition(position() + delta); }
    // Turns about the own z axis, counterclockwise.
    void RotateZ(float degrees) { SetLocalRotation(Turn() * QuatFromZ(degrees)); }

    Vec3 TransformPoint(const Vec3& local) const;
    Vec3 InverseTransformPoint(const Vec3& world) const;

    // Hierarchy.
    Transform* parent() const { return parent_; }
    // Keeps the world placement unless keepWorld is false; nullptr makes it a root.
    void SetParent(Transform* newParent, bool keepWorld = true);
    void DetachFromParent() { SetParent(nullptr, true); }
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    // A direct child by name, or a path of names separated by '/' ("Panel/ScrollPanel").
    Transform* Find(std::string_view path) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    bool IsChildOf(const Transform& other) const;
    const std::vector<Transform*>& children() const { return children_; }
    // Makes room for this many children, so that objects parented here later (an arrow put on its
    // bow) do not make the list grow while a round is played.
    void ReserveChildren(std::size_t count) { children_.reserve(count); }
    Transform& root();

    // Bumped on every change of this transform or any parent; lets other systems (physics) see writes.
    unsigned long long version() const { return parent_ ? VersionWithParents() : version_; }

private:
    friend class SceneObject;
    friend class World;
    void Touch();
    const Quat& Turn() const {
        if (turnPending_) SettleTurn();
        return localRotation_;
    }
    void SettleTurn() const;
    Vec3 PositionUnderParent() const;
    Quat RotationUnderParent() const;
    unsigned long long VersionWithParents() const;

    SceneObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPosition_{0, 0, 0};
    mutable Quat localRotation_{1, 0, 0, 0};
    float pendingTurn_ = 0;  // degrees about z, while turnPending_
    mutable bool turnPending_ = false;
    Vec3 localScale_{1, 1, 1};
    unsigned long long version_ = 0;
};

class SceneObject {
public:
    SceneObject(World& world, std::string name);
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    World& world() const { return *world_; }
    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    // Own flag, and the effective one (own flag and every parent's).
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    // Components, in the order they were added.
    template <class T, class... Args>
    T* AddComponent(Args&&... args);
    Component* AddComponentOwned(std::unique_ptr<Component> component);
    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    // Self first, then the parent, its parent and so on.
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;
    // Self first, then the children depth first in child order. Inactive objects are skipped
    // unless includeInactive.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Survives scene loads (made a root object if it is not one).
    void MarkSurvivor();
    bool isSurvivor() const { return survivor_; }
    bool isDestroyRequested() const { return destroyRequested_; }

    // For scene builders only: set before the object's batch is adopted; no hooks run.
    void InitActiveSelf(bool active) { activeSelf_ = active; }
    void SetPendingAdoption(bool pending) { pendingAdoption_ = pending; }

private:
    friend class World;
    friend class Transform;
    friend class Component;
    friend class ActivationBatch;

    void RefreshActiveInHierarchy(bool parentActive);
    void MarkActivated(bool parentActive, ActivationBatch& batch);
    bool ParentActive() const;

    World* world_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;  // set true when the world adopts the object
    bool survivor_ = false;
    bool destroyRequested_ = false;
    bool pendingAdoption_ = false;  // built in a batch whose hooks have not run yet
    bool destroyed_ = false;        // being torn down: no more hooks
    std::size_t ownedIndex_ = 0;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace engine

#include "engine/core/Component.h"

namespace engine {

template <class T, class... Args>
T* SceneObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    return static_cast<T*>(AddComponentOwned(std::make_unique<T>(std::forward<Args>(args)...)));
}

template <class T>
T* SceneObject::GetComponent() const {
    for (const auto& c : components_) {
        if (c->isDestroyRequested()) continue;
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_) {
        if (c->isDestroyRequested()) continue;
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    return out;
}

template <class T>
T* SceneObject::GetComponentInParent(bool includeInactive) const {
    for (const Transform* t = &transform_; t; t = t->parent()) {
        const SceneObject& o = t->object();
        if (!includeInactive && !o.activeInHierarchy()) continue;
        if (T* c = o.GetComponent<T>()) return c;
    }
    return nullptr;
}

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* c = GetComponent<T>()) return c;
    for (const Transform* child : transform_.children()) {
        if (T* c = child->object().GetComponentInChildren<T>(includeInactive)) return c;
    }
    return nullptr;
}

template <class T>
void SceneObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (const auto& c : components_) {
        if (c->isDestroyRequested()) continue;
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    for (const Transform* child : transform_.children()) child->object().GetComponentsInChildren<T>(out, includeInactive);
}

}  // namespace engine
