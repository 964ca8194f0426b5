/*
 * Keeps the tree of transforms and the active state that flows down it. Setters store local
 * placement and stamp the transform with a fresh version; world placement is not stored but worked
 * out by walking up the parents on each read. Switching an object on or off, or giving it another
 * parent, ends in RefreshActiveInHierarchy, which updates the flag, relists components with the
 * world and runs their hooks. Going active marks the whole subtree first and runs hooks second;
 * going inactive works object by object from the top down.
 */
#include "engine/core/SceneObject.h"

#include <algorithm>

#include "engine/core/World.h"

namespace engine {
namespace {
// One counter for all transforms, so a later change anywhere gets a higher number than the earlier
// ones.
unsigned long long g_transformVersion = 0;
}

// ---------------------------------------------------------------------------------------------
// Transform

void Transform::Touch() { version_ = ++g_transformVersion; }

// The highest version on the path to the root. With this at 5 and its parent at 3, moving the
// parent stamps it 6 and the child reports 6, though its own fields did not change.
unsigned long long Transform::VersionWithParents() const {
    unsigned long long v = version_;
    for (const Transform* p = parent_; p; p = p->parent_) v = std::max(v, p->version_);
    return v;
}

void Transform::SetLocalPosition(const Vec3& p) {
    localPosition_ = p;
    Touch();
}

void Transform::SetLocalRotation(const Quat& q) {
    localRotation_ = glm::normalize(q);
    // Drops a turn still waiting from SetLocalRotationZ; the next read would otherwise overwrite q
    // with it.
    turnPending_ = false;
    Touch();
}

void Transform::SetLocalRotationZ(float degrees) {
    pendingTurn_ = degrees;
    turnPending_ = true;
    Touch();
}

// Const because reads trigger it. No Touch, since SetLocalRotationZ already stamped the change.
void Transform::SettleTurn() const {
    localRotation_ = glm::normalize(QuatFromZ(pendingTurn_));
    turnPending_ = false;
}

void Transform::SetLocalScale(const Vec3& s) {
    localScale_ = s;
    Touch();
}

Vec3 Transform::TransformPoint(const Vec3& local) const {
    Vec3 p = localPosition_ + Turn() * (localScale_ * local);
    return parent_ ? parent_->TransformPoint(p) : p;
}

// Undoes TransformPoint, outermost parent first: shift, turn, then scale. With position (2, 0, 0),
// no turn and scale 2, the world point (6, 4, 0) becomes (4, 4, 0) and then (2, 2, 0). An axis
// scaled to zero yields 0 instead of a division by zero.
Vec3 Transform::InverseTransformPoint(const Vec3& world) const {
    const Vec3 inParent = parent_ ? parent_->InverseTransformPoint(world) : world;
    const Vec3 unrotated = glm::inverse(Turn()) * (inParent - localPosition_);
    auto safeDiv = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
    return {safeDiv(unrotated.x, localScale_.x), safeDiv(unrotated.y, localScale_.y), safeDiv(unrotated.z, localScale_.z)};
}

Vec3 Transform::PositionUnderParent() const { return parent_->TransformPoint(localPosition_); }

void Transform::SetPosition(const Vec3& p) { SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p); }

Quat Transform::RotationUnderParent() const { return parent_->rotation() * Turn(); }

void Transform::SetRotation(const Quat& q) {
    SetLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

Vec3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<std::size_t>(index)];
}

// Goes down one level per name and takes the first child that matches, without trying a later
// namesake if the rest of the path fails. An empty path gives nullptr, not this transform.
Transform* Transform::Find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (const Transform* c : at->children_) {
            if (c->owner_->name() == part) {
                next = c;
                break;
            }
        }
        if (!next) return nullptr;
        at = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return at == this ? nullptr : const_cast<Transform*>(at);
}

int Transform::GetSiblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : owner_->world().roots();
    const auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void Transform::SetSiblingIndex(int index) {
    auto& list = parent_ ? parent_->children_ : owner_->world().roots_;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end()) return;
    list.erase(it);
    // Clamped after the erase, so the index counts the list without this transform: moving A to 2
    // in A B C D gives B C A D.
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
}

bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_) {
        if (t == &other) return true;
    }
    return false;
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

void Transform::SetParent(Transform* newParent, bool keepWorld) {
    if (newParent == parent_) return;
    if (newParent && newParent->IsChildOf(*this)) return;  // would make a loop
    // Read while the old parent is still in place; after the switch these would give the new
    // placement.
    const Vec3 worldPos = position();
    const Quat worldRot = rotation();  // works out a pending turn: the lines below write the quaternion
    const Vec3 worldScale = lossyScale();

    World& world = owner_->world();
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    } else {
        world.RemoveRoot(this);
    }
    parent_ = newParent;
    if (parent_) {
        parent_->children_.push_back(this);
    } else {
        world.roots_.push_back(this);
    }
    if (keepWorld) {
        if (parent_) {
            // Solves for the local values that give back the saved world ones: a world scale of 2
            // under a parent scale of 4 becomes 0.5.
            localPosition_ = parent_->InverseTransformPoint(worldPos);
            localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * worldRot);
            const Vec3 ps = parent_->lossyScale();
            auto safeDiv = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
            localScale_ = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)};
        } else {
            localPosition_ = worldPos;
            localRotation_ = worldRot;
            localScale_ = worldScale;
        }
    }
    Touch();
    owner_->RefreshActiveInHierarchy(owner_->ParentActive());
}

// ---------------------------------------------------------------------------------------------
// SceneObject

SceneObject::SceneObject(World& world, std::string name) : world_(&world), name_(std::move(name)), transform_(*this) {}

SceneObject::~SceneObject() = default;

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    RefreshActiveInHierarchy(ParentActive());
}

bool SceneObject::ParentActive() const {
    const Transform* p = transform_.parent();
    return p ? p->object().activeInHierarchy() : true;
}

void SceneObject::RefreshActiveInHierarchy(bool parentActive) {
    const bool now = parentActive && activeSelf_ && !destroyed_ && !pendingAdoption_;
    if (now == activeInHierarchy_) {
        return;
    }
    if (now) {
        // The whole subtree counts as active before the first hook runs, so a creation hook can
        // find any object that is coming alive with it.
        ActivationBatch batch(*world_);
        MarkActivated(parentActive, batch);
        batch.RunHooks();
        return;
    }
    // Flag and lists change before the hooks run, so an OnDisable already sees the object as
    // inactive.
    activeInHierarchy_ = false;
    world_->RelistAll(*this);
    world_->RunDeactivationHooks(*this);
    // A hook may have changed this object's state again; children follow what it is now.
    for (std::size_t i = 0; i < transform_.children_.size(); ++i) {
        transform_.children_[i]->owner_->RefreshActiveInHierarchy(activeInHierarchy_);
    }
}

// Sets flags and collects objects, parents before children, without running hooks. Stops at an
// object that is switched off itself or already active.
void SceneObject::MarkActivated(bool parentActive, ActivationBatch& batch) {
    const bool now = parentActive && activeSelf_ && !destroyed_ && !pendingAdoption_;
    if (!now || activeInHierarchy_) return;
    activeInHierarchy_ = true;
    world_->RelistAll(*this);
    batch.Add(*this);
    for (Transform* child : transform_.children_) child->owner_->MarkActivated(true, batch);
}

Component* SceneObject::AddComponentOwned(std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->object_ = this;
    components_.push_back(std::move(component));
    world_->Register(c);
    if (activeInHierarchy_) {
        c->created_ = true;
        world_->Relist(*c);
        c->OnCreate();
        // OnCreate may have disabled or destroyed the component, switched the object off or
        // already led to OnEnable, so all of it is checked again.
        if (c->enabled_ && activeInHierarchy_ && !c->destroyRequested_ && !c->enableNotified_) {
            c->enableNotified_ = true;
            c->OnEnable();
        }
    }
    return c;
}

void SceneObject::MarkSurvivor() {
    // DestroyAllExceptSurvivors looks at the flag on roots alone, so a survivor left under a
    // parent would go down with it.
    if (transform_.parent()) transform_.SetParent(nullptr, true);
    survivor_ = true;
}

}  // namespace engine
